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
#include "upgrade/ConnectError.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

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

// Something at that path, even a dangling link: the operator named a file, and what is wrong
// with it is worth more than a server's failure to resolve it as a name.
bool somethingAt(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(file, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// A path no net service name or EZConnect string looks like: the usual extension of an
// embedded database, or a folder part that exists here.
bool namesAFile(const std::filesystem::path& file) {
    if (equalsIgnoringAsciiCase(file.extension().string(), ".db"))
        return true;
    std::error_code error;
    return file.has_parent_path() && std::filesystem::is_directory(file.parent_path(), error);
}

bool isDataSourceName(std::string_view dataSource, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return equalsIgnoringAsciiCase(name, dataSource);
    });
}

std::unique_ptr<upgrade::Connection>
openOracle(const std::string& dataSource, const std::string& user, const std::string& password) {
    auto file = pathFromUtf8(dataSource);
    if (!dataSource.empty() && somethingAt(file))
        return std::make_unique<EmbeddedConnection>(file, user, password);

    OdbcEnvironment environment;
    const auto dataSourceNames = environment.dataSourceNames();
    if (!dataSource.empty() && namesAFile(file) && !isDataSourceName(dataSource, dataSourceNames)) {
        std::error_code error;
        throw upgrade::ConnectError(std::filesystem::is_directory(file, error)
                                        ? upgrade::ConnectFailure::Folder
                                        : upgrade::ConnectFailure::FileMissing,
                                    "ORA-27041: unable to open file");
    }
    auto connectionString = oracleServerConnectionString(
        dataSource, user, password, dataSourceNames, environment.driverNames());
    if (!connectionString)
        throw upgrade::ConnectError(
            upgrade::ConnectFailure::NoOracleRoute,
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
