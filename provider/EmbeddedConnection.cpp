// The query contract over a session of the embedded Oracle-dialect database.
#include "EmbeddedConnection.h"

#include "EmbeddedCursor.h"
#include "EmbeddedError.h"
#include "embedded/error/EngineError.h"
#include "upgrade/ConnectError.h"
#include "upgrade/RunLock.h"

#include <optional>
#include <system_error>

namespace dbupdate::provider {

namespace {

bool isKind(const embedded::OracleError& error, embedded::ErrorKind kind) {
    const auto* engineError = dynamic_cast<const embedded::EngineError*>(&error);
    return engineError && engineError->kind() == kind;
}

// What is wrong with the file itself, when the engine's error says so.
std::optional<upgrade::ConnectFailure> fileFailureOf(const embedded::OracleError& error,
                                                     const std::filesystem::path& file) {
    using upgrade::ConnectFailure;
    const auto* engineError = dynamic_cast<const embedded::EngineError*>(&error);
    if (!engineError)
        return std::nullopt;
    switch (engineError->kind()) {
    case embedded::ErrorKind::FileMissing:
        return ConnectFailure::FileMissing;
    case embedded::ErrorKind::FileOpen: {
        std::error_code failed;
        const auto status = std::filesystem::symlink_status(file, failed);
        if (std::filesystem::is_symlink(status))
            return ConnectFailure::SymbolicLink;
        return std::filesystem::is_directory(status) ? ConnectFailure::Folder
                                                     : ConnectFailure::NotAPlainFile;
    }
    case embedded::ErrorKind::ReadOnlyDatabase:
        return ConnectFailure::ReadOnlyFile;
    case embedded::ErrorKind::FileTruncated:
    case embedded::ErrorKind::CorruptBlock:
        return ConnectFailure::DamagedFile;
    case embedded::ErrorKind::FileCreate:
        return ConnectFailure::FolderNotWritable;
    default:
        return std::nullopt;
    }
}

std::unique_ptr<embedded::Session> logOn(const std::filesystem::path& file, std::string_view user,
                                         std::string_view password) {
    try {
        return embedded::Database::logon(file, user, password);
    } catch (const embedded::OracleError& error) {
        if (const auto failure = fileFailureOf(error, file))
            throw upgrade::ConnectError(*failure, error.what());
        const bool isDatabase = embedded::Database::isDatabase(file);
        // An empty password is refused before the file is looked at; a file that is no database
        // is the first thing to mend.
        if (isKind(error, embedded::ErrorKind::NullPassword) && !isDatabase)
            throw upgrade::ConnectError(upgrade::ConnectFailure::NotADatabase,
                                        "The file is not an embedded database");
        if (isKind(error, embedded::ErrorKind::InvalidLogon) ||
            isKind(error, embedded::ErrorKind::NullPassword))
            throw upgrade::ConnectError(upgrade::ConnectFailure::CredentialsRefused, error.what());
        // Whatever the engine says of a damaged or foreign file, the file is what failed.
        throw upgrade::ConnectError(isDatabase ? upgrade::ConnectFailure::Other
                                               : upgrade::ConnectFailure::NotADatabase,
                                    error.what());
    }
}

} // namespace

EmbeddedConnection::EmbeddedConnection(const std::filesystem::path& file, std::string_view user,
                                       std::string_view password)
    : session_(logOn(file, user, password)) {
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
