// An embedded Oracle-dialect database: one file holding several schemas (users).
#pragma once

#include "ResultCursor.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace dbupdate::embedded {

class Session;

class Database {
public:
    // Creates a new, empty database file readable and writable by its owner only.
    // Throws OracleError when the file exists or cannot be created.
    static void create(const std::filesystem::path& file);

    // True when `file` exists and is an embedded database.
    static bool isDatabase(const std::filesystem::path& file);
    // Throws OracleError saying why `file` cannot be opened as an embedded database: missing,
    // not a plain file (e.g. a symbolic link), truncated or damaged, in a folder that cannot be
    // written, not writable itself, or not an embedded database. Never changes the file.
    static void verify(const std::filesystem::path& file);

    // Adds a schema with a salted password hash. Throws OracleError (e.g. ORA-01920 when the
    // user exists, ORA-01005 for an empty password).
    static void createUser(const std::filesystem::path& file, std::string_view user,
                           std::string_view password);

    // Logs in; refuses with ORA-01017 / ORA-01005 as Oracle does.
    static std::unique_ptr<Session> logon(const std::filesystem::path& file, std::string_view user,
                                          std::string_view password);

    // A new database that lives in memory for as long as the returned session, holding one
    // empty schema `user`, logged on as it. No other session can reach it, so it has no
    // password. Throws OracleError (ORA-01935 for a name that cannot be a user).
    static std::unique_ptr<Session> openPrivate(std::string_view user);
};

// One logged-in schema. Each statement is atomic: a failed one undoes only itself. As in an
// Oracle session, changes stay in the session's transaction until COMMIT (or, with
// autocommit on, until the statement returns); a DDL statement commits before and after
// itself. While a transaction is open the session holds the database's write lock: other
// sessions read what was committed and wait, up to a timeout, to write.
class Session {
public:
    // Rolls back what was not committed.
    virtual ~Session() = default;
    // Runs any statement; a SELECT's rows are discarded. Throws OracleError.
    virtual void execute(std::string_view sql) = 0;
    // Runs a SELECT; the cursor stands before its first row. Throws OracleError.
    virtual std::unique_ptr<ResultCursor> query(std::string_view sql) = 0;
    // The connected schema, upper case.
    virtual const std::string& user() const = 0;
    // How many rows the last statement inserted, updated or deleted; 0 when it failed or was
    // of another kind.
    virtual std::int64_t rowsChanged() const = 0;
    // Keeps other upgrades away from the database until this session ends. Other sessions go
    // on reading and writing meanwhile, each statement waiting for the one being written, as
    // an upgrade online must let them. Waits up to `wait`; false when another session still
    // holds it.
    virtual bool lockForUpgrade(std::chrono::milliseconds wait) = 0;
    // Off at logon. Turning it on commits the open transaction. Throws OracleError.
    virtual void setAutocommit(bool on) = 0;
};

} // namespace dbupdate::embedded
