// A connection opener that accepts one password and records every attempt.
#include "ScriptedOpener.h"

#include "ScriptedConnection.h"
#include "provider/ConnectionString.h"
#include "upgrade/DatabaseError.h"

namespace dbupdate::testing {

settings::ConnectionOpener ScriptedOpener::opener() {
    return [this](const std::string& connectionString) -> std::unique_ptr<upgrade::Connection> {
        attempts.push_back(provider::parseConnectionString(connectionString));
        if (attempts.back()["password"] != password_)
            throw upgrade::DatabaseError("ORA-01017: invalid username/password; logon denied");
        return std::make_unique<ScriptedConnection>();
    };
}

} // namespace dbupdate::testing
