// How the Oracle provider reaches a real Oracle server: a named data source or an Oracle driver.
#include "OracleServerRoute.h"

#include "OdbcConnectionString.h"
#include "common/AsciiCase.h"

#include <algorithm>

namespace dbupdate::provider {

namespace {} // namespace

std::optional<std::string> oracleServerConnectionString(
    std::string_view dataSource, std::string_view user, std::string_view password,
    const std::vector<std::string>& dataSourceNames, const std::vector<std::string>& driverNames) {
    for (const auto& name : dataSourceNames)
        if (name.size() == dataSource.size() && startsWithIgnoringAsciiCase(name, dataSource))
            return dataSourceConnectionString(name, user, password);
    for (const auto& driver : driverNames)
        if (startsWithIgnoringAsciiCase(driver, "Oracle"))
            return oracleDriverConnectionString(driver, dataSource, user, password);
    return std::nullopt;
}

} // namespace dbupdate::provider
