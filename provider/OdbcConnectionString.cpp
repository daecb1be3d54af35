// Connection strings in the ODBC syntax, built so that no value can add or change a keyword.
#include "OdbcConnectionString.h"

#include "upgrade/ConnectError.h"

namespace dbupdate::provider {

namespace {

// The driver manager reads a connection string as a C string: a NUL would end it inside a value,
// and what follows would be lost or read as other keywords. The value itself is never shown:
// it may be the password.
std::string_view withoutNul(std::string_view value, const char* field) {
    if (value.find('\0') != std::string_view::npos)
        throw upgrade::ConnectError(
            upgrade::ConnectFailure::Other,
            std::string("The ") + field +
                " holds a NUL character, which no ODBC connection can carry");
    return value;
}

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
    return "DSN=" + odbcValue(withoutNul(dataSourceName, "data source name")) +
           ";UID=" + odbcValue(withoutNul(user, "user name")) +
           ";PWD=" + odbcValue(withoutNul(password, "password"));
}

std::string oracleDriverConnectionString(std::string_view driver,
                                         std::string_view connectIdentifier, std::string_view user,
                                         std::string_view password) {
    return "DRIVER=" + braced(withoutNul(driver, "driver name")) +
           ";DBQ=" + odbcValue(withoutNul(connectIdentifier, "connect identifier")) +
           ";UID=" + odbcValue(withoutNul(user, "user name")) +
           ";PWD=" + odbcValue(withoutNul(password, "password"));
}

} // namespace dbupdate::provider
