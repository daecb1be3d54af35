// How the Oracle provider reaches a real Oracle server: a named data source or an Oracle driver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbupdate::provider {

// The ODBC connection string for `dataSource`: the data source of that name (letter case
// ignored) when the driver manager knows one, otherwise the first installed driver whose name
// starts with "Oracle", given `dataSource` as its net service name or EZConnect string.
// nullopt when neither exists.
std::optional<std::string> oracleServerConnectionString(
    std::string_view dataSource, std::string_view user, std::string_view password,
    const std::vector<std::string>& dataSourceNames, const std::vector<std::string>& driverNames);

} // namespace dbupdate::provider
