// An embedded Oracle-dialect database: one file holding several schemas (users).
#pragma once

#include "Session.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace dbupdate::embedded {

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

} // namespace dbupdate::embedded
