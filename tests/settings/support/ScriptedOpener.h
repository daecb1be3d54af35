// A connection opener that accepts one password and records every attempt, parsed.
#pragma once

#include "settings/ConnectionOpener.h"

#include <map>
#include <string>
#include <vector>

namespace dbupdate::testing {

using ConnectionValues = std::map<std::string, std::string>;

class ScriptedOpener {
public:
    // Accepts any attempt whose password, as the connection string carries it, is `password`.
    explicit ScriptedOpener(std::string password) : password_(std::move(password)) {}

    // Refers to this object, which must outlive it. A refused attempt throws ORA-01017.
    settings::ConnectionOpener opener();

    std::vector<ConnectionValues> attempts;

private:
    std::string password_;
};

} // namespace dbupdate::testing
