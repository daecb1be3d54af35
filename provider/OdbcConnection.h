// The query contract over an ODBC driver: statements go to the server exactly as written.
#pragma once

#include "OdbcEnvironment.h"
#include "OdbcHandle.h"
#include "common/SecretWipe.h"
#include "upgrade/Connection.h"

#include <memory>
#include <string>

namespace dbupdate::provider {

class OdbcConnection : public upgrade::Connection {
public:
    // Connects with a complete ODBC connection string. `password` is the one it carries; a copy
    // is kept only to blot it out of any message a driver might echo it in, and wiped when the
    // connection closes.
    // Throws upgrade::ConnectError with the driver's or server's message, CredentialsRefused
    // when the server refused the user name or password.
    OdbcConnection(const std::string& connectionString, const std::string& password);
    ~OdbcConnection() override;

    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    void execute(const std::string& sql) override;
    // The cursor must be destroyed before this connection.
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override;
    // A user lock of DBMS_LOCK (OracleRunLock).
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override;

private:
    OdbcHandle run(const std::string& sql);

    OdbcEnvironment environment_;
    OdbcHandle connection_;
    std::string password_;
    // After password_, so that it wipes the copy first, also when the constructor throws.
    WipedOnExit passwordWiped_{password_};
};

} // namespace dbupdate::provider
