// An ODBC 3 environment: the driver manager's view of installed drivers and data sources.
#pragma once

#include "OdbcHandle.h"

#include <string>
#include <vector>

namespace dbupdate::provider {

class OdbcEnvironment {
public:
    // Throws upgrade::DatabaseError when the driver manager refuses.
    OdbcEnvironment();

    SQLHENV handle() const { return environment_.get(); }

    // Names of the user and system data sources the driver manager knows.
    std::vector<std::string> dataSourceNames() const;

    // Names of the installed drivers, as a DRIVER= keyword takes them.
    std::vector<std::string> driverNames() const;

private:
    OdbcHandle environment_;
};

} // namespace dbupdate::provider
