// How the Oracle provider reaches a real Oracle server: a named data source or an Oracle driver.
#include "OracleServerRoute.h"

#include "OdbcConnectionString.h"

#include <algorithm>

namespace dbupdate::provider {

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

} // namespace

std::optional<std::string> oracleServerConnectionString(
    std::string_view dataSource, std::string_view user, std::string_view password,
    const std::vector<std::string>& dataSourceNames, const std::vector<std::string>& driverNames) {
    for (const auto& name : dataSourceNames)
        if (name.size() == dataSource.size() && startsWithIgnoringCase(name, dataSource))
            return dataSourceConnectionString(name, user, password);
    for (const auto& driver : driverNames)
        if (startsWithIgnoringCase(driver, "Oracle"))
            return oracleDriverConnectionString(driver, dataSource, user, password);
    return std::nullopt;
}

} // namespace dbupdate::provider
