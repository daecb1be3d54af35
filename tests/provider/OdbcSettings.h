// Private ODBC driver and data source lists for tests, so the machine's own lists never matter.
#pragma once

#include <filesystem>
#include <string>

namespace dbupdate::testing {

// Points the driver manager at `folder`/odbcinst.ini and `folder`/odbc.ini.
void useOdbcSettings(const std::filesystem::path& folder);

// The PostgreSQL server that postgres-start.sh started for this test run, and its ODBC data
// source. Fails the calling test when the server was not started.
struct PostgresServer {
    static const PostgresServer& get();

    std::filesystem::path settingsFolder;
    std::string dataSourceName = "dbupdate_test";
    std::string user = "dbupdate_test";
    std::string password;
};

} // namespace dbupdate::testing
