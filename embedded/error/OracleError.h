// A failure of the embedded database, reported as an Oracle server would.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace dbupdate::embedded {

// what() is the whole line, e.g. "ORA-00942: table or view does not exist".
class OracleError : public std::runtime_error {
public:
    explicit OracleError(const std::string& line, std::optional<std::size_t> position = {})
        : std::runtime_error(line), position_(position) {}

    // For a parse error: the offset in the statement text where it was found.
    std::optional<std::size_t> position() const { return position_; }

private:
    std::optional<std::size_t> position_;
};

} // namespace dbupdate::embedded
