// Connection strings in the ODBC syntax, built so that no value can add or change a keyword.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::provider {

// `value` as an ODBC attribute value: as it is when it is plain, otherwise inside braces
// with every "}" doubled.
std::string odbcValue(std::string_view value);

// Both builders throw upgrade::ConnectError, naming the field only, for a value holding a NUL.

// "DSN=...;UID=...;PWD=..."
std::string dataSourceConnectionString(std::string_view dataSourceName, std::string_view user,
                                       std::string_view password);

// "DRIVER={...};DBQ=...;UID=...;PWD=...": an Oracle driver given a net service name or an
// EZConnect string.
std::string oracleDriverConnectionString(std::string_view driver,
                                         std::string_view connectIdentifier, std::string_view user,
                                         std::string_view password);

} // namespace dbupdate::provider
