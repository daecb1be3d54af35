// The query contract over a session of the embedded Oracle-dialect database.
#pragma once

#include "embedded/Database.h"
#include "upgrade/Connection.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace dbupdate::provider {

class EmbeddedConnection : public upgrade::Connection {
public:
    // Logs on to the database in `file`. Failures throw upgrade::ConnectError with the
    // engine's text: CredentialsRefused for ORA-01017 and ORA-01005, NotADatabase when the
    // file does not open as a database.
    EmbeddedConnection(const std::filesystem::path& file, std::string_view user,
                       std::string_view password);
    // Takes ownership of a session already logged on.
    explicit EmbeddedConnection(std::unique_ptr<embedded::Session> session)
        : session_(std::move(session)) {}

    void execute(const std::string& sql) override;
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override;
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override;
    bool answersLocally() const override { return true; }

private:
    std::unique_ptr<embedded::Session> session_;
};

} // namespace dbupdate::provider
