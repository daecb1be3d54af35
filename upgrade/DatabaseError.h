// The one kind of failure a database connection, its provider or its server reports.
#pragma once

#include <stdexcept>
#include <string>

namespace dbupdate::upgrade {

// Carries the server's own message text (for Oracle, its "ORA-nnnnn: ..." line).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace dbupdate::upgrade
