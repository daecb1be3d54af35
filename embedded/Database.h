// An embedded Oracle-dialect database: one file holding several schemas (users).
#pragma once

#include "ResultCursor.h"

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
    // written, or not an embedded database. Never changes the file.
    static void verify(const std::filesystem::path& file);

    // Adds a schema with a salted password hash. Throws OracleError (e.g. ORA-01920 when the
    // user exists, ORA-01005 for an empty password).
    static void createUser(const std::filesystem::path& file, std::string_view user,
                           std::string_view password);

    // Logs in; refuses with ORA-01017 / ORA-01005 as Oracle does.
    static std::unique_ptr<Session> logon(const std::filesystem::path& file, std::string_view user,
                                          std::string_view password);
};

// One logged-in schema. Each statement is atomic and durable once it returns.
class Session {
public:
    virtual ~Session() = default;
    // Runs any statement; a SELECT's rows are discarded. Throws OracleError.
    virtual void execute(std::string_view sql) = 0;
    // Runs a SELECT; the cursor stands before its first row. Throws OracleError.
    virtual std::unique_ptr<ResultCursor> query(std::string_view sql) = 0;
    // The connected schema, upper case.
    virtual const std::string& user() const = 0;
};

} // namespace dbupdate::embedded
