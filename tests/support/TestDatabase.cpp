// A real embedded database in a temporary folder, for tests that run steps against it.
#include "TestDatabase.h"

#include "provider/ConnectionFactory.h"
#include "provider/ConnectionString.h"
#include "sql/ScriptReader.h"

#include <fstream>
#include <stdexcept>

namespace dbupdate::testing {

TestDatabase::TestDatabase(const std::string& user, const std::string& password)
    : path_(std::filesystem::path(folder_.path().toStdString()) / "test.db"), user_(user),
      password_(password) {
    embedded::Database::create(path_);
    createUser(user, password);
}

void TestDatabase::createUser(const std::string& user, const std::string& password) {
    embedded::Database::createUser(path_, user, password);
    users_.emplace_back(user, password);
}

void TestDatabase::execute(const std::vector<std::string>& statements, const std::string& user) {
    const std::string& name = user.empty() ? user_ : user;
    std::string password;
    for (const auto& [known, secret] : users_)
        if (known == name)
            password = secret;
    auto session = embedded::Database::logon(path_, name, password);
    session->setAutocommit(true);
    for (const auto& statement : statements)
        session->execute(statement);
}

void TestDatabase::executeScript(const std::filesystem::path& script) {
    std::ifstream input(script);
    if (!input)
        throw std::runtime_error("cannot read " + script.string());
    sql::ScriptReader reader(input);
    std::vector<std::string> statements;
    while (auto statement = reader.next())
        statements.push_back(statement->text);
    execute(statements);
}

std::vector<std::string> TestDatabase::rows(const std::string& sql) {
    auto session = embedded::Database::logon(path_, user_, password_);
    auto cursor = session->query(sql);
    std::vector<std::string> result;
    std::vector<std::optional<std::string>> row;
    while (cursor->fetch(row)) {
        std::string text;
        for (std::size_t i = 0; i < row.size(); ++i)
            text += (i ? "\t" : "") + (row[i] ? *row[i] : std::string("NULL"));
        result.push_back(text);
    }
    return result;
}

std::unique_ptr<upgrade::Connection> TestDatabase::connect() const {
    return provider::openConnection(
        provider::buildConnectionString("MSDAORA.1", password_, user_, path_.string()));
}

} // namespace dbupdate::testing
