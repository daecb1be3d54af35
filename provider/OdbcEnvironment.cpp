// An ODBC 3 environment: the driver manager's view of installed drivers and data sources.
#include "OdbcEnvironment.h"

#include "OdbcError.h"
#include "OdbcText.h"

namespace dbupdate::provider {

namespace {

// Both listings hand out a name and a description; only the name matters here, and a
// description too long for its buffer is merely cut.
template <typename List>
std::vector<std::string> listNames(SQLHENV environment, List list, std::string_view call) {
    std::vector<std::string> names;
    SQLWCHAR name[512];
    SQLWCHAR description[1024];
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        SQLRETURN rc = list(environment, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                            description, SQLSMALLINT(std::size(description)), &descriptionLength);
        if (rc == SQL_NO_DATA)
            return names;
        if (!SQL_SUCCEEDED(rc))
            throw odbcError(SQL_HANDLE_ENV, environment, {}, call);
        names.push_back(fromOdbcText(
            name, std::min<std::size_t>(std::size_t(nameLength), std::size(name) - 1)));
    }
}

} // namespace

OdbcEnvironment::OdbcEnvironment() : environment_(SQL_HANDLE_ENV, SQL_NULL_HANDLE) {
    SQLRETURN rc = SQLSetEnvAttr(environment_.get(), SQL_ATTR_ODBC_VERSION,
                                 reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc))
        throw odbcError(SQL_HANDLE_ENV, environment_.get(), {}, "SQLSetEnvAttr");
}

std::vector<std::string> OdbcEnvironment::dataSourceNames() const {
    return listNames(environment_.get(), SQLDataSourcesW, "SQLDataSources");
}

std::vector<std::string> OdbcEnvironment::driverNames() const {
    return listNames(environment_.get(), SQLDriversW, "SQLDrivers");
}

} // namespace dbupdate::provider
