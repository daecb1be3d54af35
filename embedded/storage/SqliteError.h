// A failure reported by SQLite, before the engine maps it to an Oracle error.
#pragma once

#include <stdexcept>
#include <string>

namespace dbupdate::embedded {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

    // The extended result code (e.g. SQLITE_CONSTRAINT_UNIQUE).
    int code() const { return code_; }

private:
    int code_;
};

} // namespace dbupdate::embedded
