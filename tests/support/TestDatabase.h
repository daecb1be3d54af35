// A real embedded database in a temporary folder, for tests that run steps against it.
#pragma once

#include "embedded/Database.h"
#include "upgrade/Connection.h"

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dbupdate::testing {

class TestDatabase {
public:
    // A new database with one schema `user`.
    explicit TestDatabase(const std::string& user = "APP", const std::string& password = "secret");

    const std::filesystem::path& path() const { return path_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }

    void createUser(const std::string& user, const std::string& password);

    // Runs setup statements as `user` (the schema's own by default); throws on the first error.
    void execute(const std::vector<std::string>& statements, const std::string& user = {});
    // Runs a script of the console's syntax (e.g. tests/fixtures/demo.sql) as the schema's user.
    void executeScript(const std::filesystem::path& script);

    // The rows of a query as tab-joined text, NULL as "NULL".
    std::vector<std::string> rows(const std::string& sql);

    // A connection through the provider, as the front-ends open one.
    std::unique_ptr<upgrade::Connection> connect() const;

private:
    QTemporaryDir folder_;
    std::filesystem::path path_;
    std::string user_;
    std::string password_;
    std::vector<std::pair<std::string, std::string>> users_;
};

} // namespace dbupdate::testing
