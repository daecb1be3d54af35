// A failure of the embedded database, reported as an Oracle server would.
#pragma once

#include <stdexcept>
#include <string>

namespace dbupdate::embedded {

// what() is the whole line, e.g. "ORA-00942: table or view does not exist".
class OracleError : public std::runtime_error {
public:
    explicit OracleError(const std::string& line) : std::runtime_error(line) {}
};

} // namespace dbupdate::embedded
