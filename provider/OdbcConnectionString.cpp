// Connection strings in the ODBC syntax, built so that no value can add or change a keyword.
#include "OdbcConnectionString.h"

namespace dbupdate::provider {

namespace {

std::string braced(std::string_view value) {
    std::string text = "{";
    for (char c : value) {
        text += c;
        if (c == '}')
            text += '}';
    }
    return text + "}";
}

} // namespace

std::string odbcValue(std::string_view value) {
    // Plain values stay unbraced: the older driver managers read "}}" inside braces as the end.
    constexpr std::string_view special = "[]{}(),;?*=!@";
    bool plain = value.find_first_of(special) == std::string_view::npos &&
                 (value.empty() || (value.front() != ' ' && value.back() != ' '));
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            plain = false;
    return plain ? std::string(value) : braced(value);
}

std::string dataSourceConnectionString(std::string_view dataSourceName, std::string_view user,
                                       std::string_view password) {
    return "DSN=" + odbcValue(dataSourceName) + ";UID=" + odbcValue(user) +
           ";PWD=" + odbcValue(password);
}

std::string oracleDriverConnectionString(std::string_view driver,
                                         std::string_view connectIdentifier, std::string_view user,
                                         std::string_view password) {
    return "DRIVER=" + braced(driver) + ";DBQ=" + odbcValue(connectIdentifier) +
           ";UID=" + odbcValue(user) + ";PWD=" + odbcValue(password);
}

} // namespace dbupdate::provider
