// Private ODBC driver and data source lists for tests, so the machine's own lists never matter.
#include "OdbcSettings.h"

#include "platform/Environment.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dbupdate::testing {

void useOdbcSettings(const std::filesystem::path& folder) {
    platform::setEnvironmentVariable("ODBCSYSINI", folder.string());
    platform::setEnvironmentVariable("ODBCINI", (folder / "odbc.ini").string());
}

const PostgresServer& PostgresServer::get() {
    static const PostgresServer server = [] {
        PostgresServer found;
        found.settingsFolder = DBUPDATE_TEST_POSTGRES_STATE;
        std::ifstream file(found.settingsFolder / "password", std::ios::binary);
        if (!file)
            throw std::runtime_error("The PostgreSQL test server is not running; run the tests "
                                     "through ctest, which starts it (provider_postgres_start)");
        found.password.assign(std::istreambuf_iterator<char>(file), {});
        return found;
    }();
    useOdbcSettings(server.settingsFolder);
    return server;
}

} // namespace dbupdate::testing
