// The query contract over a session of the embedded Oracle-dialect database.
#include "EmbeddedConnection.h"

#include "EmbeddedCursor.h"
#include "EmbeddedError.h"
#include "upgrade/RunLock.h"

namespace dbupdate::provider {

EmbeddedConnection::EmbeddedConnection(const std::filesystem::path& file, std::string_view user,
                                       std::string_view password)
    : session_(reportingEmbeddedErrors(
          [&] { return embedded::Database::logon(file, user, password); })) {
    // Each statement commits when it returns, as an ADO connection does by default: the
    // upgrade's steps rely on it.
    reportingEmbeddedErrors([&] { session_->setAutocommit(true); });
}

void EmbeddedConnection::execute(const std::string& sql) {
    reportingEmbeddedErrors([&] { session_->execute(sql); });
}

std::unique_ptr<upgrade::Cursor> EmbeddedConnection::open(const std::string& sql) {
    return std::make_unique<EmbeddedCursor>(
        reportingEmbeddedErrors([&] { return session_->query(sql); }));
}

upgrade::RunLock EmbeddedConnection::lockForUpgrade(std::chrono::seconds wait) {
    if (!session_->lockForUpgrade(wait))
        throw upgrade::AnotherUpgradeRunning();
    return {true, {}};
}

} // namespace dbupdate::provider
