// Turns a connection string into a live connection through the provider it names.
#include "ConnectionFactory.h"

#include "ConnectionString.h"
#include "EmbeddedConnection.h"
#include "EmbeddedError.h"
#include "OdbcConnection.h"
#include "OdbcConnectionString.h"
#include "OdbcEnvironment.h"
#include "OracleServerRoute.h"
#include "common/AsciiCase.h"
#include "embedded/Database.h"
#include "upgrade/DatabaseError.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace dbupdate::provider {

namespace {

bool isOneOf(std::string_view provider, const auto& names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return equalsIgnoringAsciiCase(provider, name);
    });
}

constexpr std::array<std::string_view, 4> oracleProviders = {
    "MSDAORA.1", "MSDAORA", "OraOLEDB.Oracle", "OraOLEDB.Oracle.1"};
constexpr std::array<std::string_view, 2> odbcProviders = {"MSDASQL", "MSDASQL.1"};

std::string valueOf(const std::map<std::string, std::string>& values, const std::string& keyword) {
    auto found = values.find(keyword);
    return found == values.end() ? std::string() : found->second;
}

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::unique_ptr<upgrade::Connection>
openOracle(const std::string& dataSource, const std::string& user, const std::string& password) {
    auto file = pathFromUtf8(dataSource);
    if (!dataSource.empty() &&
        reportingEmbeddedErrors([&] { return embedded::Database::isDatabase(file); }))
        return std::make_unique<EmbeddedConnection>(file, user, password);

    OdbcEnvironment environment;
    auto connectionString = oracleServerConnectionString(
        dataSource, user, password, environment.dataSourceNames(), environment.driverNames());
    if (!connectionString)
        throw upgrade::DatabaseError(
            "ORA-12154: TNS:could not resolve the connect identifier specified");
    return std::make_unique<OdbcConnection>(*connectionString, password);
}

} // namespace

std::unique_ptr<upgrade::Connection> openConnection(const std::string& connectionString) {
    auto values = parseConnectionString(connectionString);
    std::string provider = valueOf(values, "provider");
    std::string password = valueOf(values, "password");
    std::string user = valueOf(values, "user id");
    std::string dataSource = valueOf(values, "data source");

    if (isOneOf(provider, oracleProviders))
        return openOracle(dataSource, user, password);
    if (isOneOf(provider, odbcProviders))
        return std::make_unique<OdbcConnection>(
            dataSourceConnectionString(dataSource, user, password), password);
    if (provider.empty())
        throw upgrade::DatabaseError("The connection string names no provider");
    throw upgrade::DatabaseError("Provider cannot be found: \"" + provider +
                                 "\" (known providers: MSDAORA.1, OraOLEDB.Oracle, MSDASQL)");
}

std::unique_ptr<upgrade::Connection> openPrivateDatabase(const std::string& user) {
    return std::make_unique<EmbeddedConnection>(
        reportingEmbeddedErrors([&] { return embedded::Database::openPrivate(user); }));
}

} // namespace dbupdate::provider
