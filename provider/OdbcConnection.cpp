// The query contract over an ODBC driver: statements go to the server exactly as written.
#include "OdbcConnection.h"

#include "OdbcCursor.h"
#include "OdbcError.h"
#include "OdbcText.h"
#include "OracleRunLock.h"
#include "upgrade/ConnectError.h"

#include <algorithm>

namespace dbupdate::provider {

namespace {

// Oracle reports a trigger or procedure that does not compile as a success with a warning;
// a step must not be listed as done when it left an invalid object behind.
bool compiledWithErrors(const std::vector<std::string>& records) {
    return std::any_of(records.begin(), records.end(), [](const std::string& record) {
        return record.find("ORA-24344") != std::string::npos;
    });
}

} // namespace

OdbcConnection::OdbcConnection(const std::string& connectionString, const std::string& password)
    : connection_(SQL_HANDLE_DBC, environment_.handle()), password_(password) {
    OdbcString text = toOdbcText(connectionString);
    SQLSMALLINT completedLength = 0;
    SQLRETURN rc =
        SQLDriverConnectW(connection_.get(), nullptr, text.data(), SQLSMALLINT(text.size()),
                          nullptr, 0, &completedLength, SQL_DRIVER_NOPROMPT);
    std::fill(text.begin(), text.end(), SQLWCHAR(0));
    if (!SQL_SUCCEEDED(rc)) {
        const upgrade::DatabaseError error =
            odbcError(SQL_HANDLE_DBC, connection_.get(), password_, "SQLDriverConnect");
        throw upgrade::ConnectError(refusedAuthorization(SQL_HANDLE_DBC, connection_.get())
                                        ? upgrade::ConnectFailure::CredentialsRefused
                                        : upgrade::ConnectFailure::Other,
                                    error.what());
    }
}

OdbcConnection::~OdbcConnection() {
    SQLDisconnect(connection_.get());
}

void OdbcConnection::execute(const std::string& sql) {
    run(sql);
}

std::unique_ptr<upgrade::Cursor> OdbcConnection::open(const std::string& sql) {
    return std::make_unique<OdbcCursor>(run(sql), password_);
}

OdbcHandle OdbcConnection::run(const std::string& sql) {
    OdbcHandle statement(SQL_HANDLE_STMT, connection_.get());
    // Asks the driver to leave ODBC escape clauses ("{fn ...}", "{d ...}") as written; not
    // every driver obeys, but the upgrade's statements hold none.
    SQLSetStmtAttr(statement.get(), SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON),
                   0);
    OdbcString text = toOdbcText(sql);
    SQLRETURN rc = SQLExecDirectW(statement.get(), text.data(), SQLINTEGER(text.size()));
    // SQL_NO_DATA: an UPDATE or DELETE that matched no row, which is no failure.
    if (rc == SQL_NO_DATA)
        return statement;
    if (!SQL_SUCCEEDED(rc))
        throw odbcError(SQL_HANDLE_STMT, statement.get(), password_, "SQLExecDirect");
    if (rc == SQL_SUCCESS_WITH_INFO) {
        auto records = diagnosticRecords(SQL_HANDLE_STMT, statement.get());
        if (compiledWithErrors(records))
            throw upgrade::DatabaseError(withoutPassword(serverMessage(records), password_));
    }
    return statement;
}

upgrade::RunLock OdbcConnection::lockForUpgrade(std::chrono::seconds wait) {
    return lockOracleUpgrade(*this, wait);
}

} // namespace dbupdate::provider
