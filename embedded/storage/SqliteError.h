// A failure reported by SQLite, before the engine maps it to an Oracle error.
#pragma once

#include "embedded/error/EngineError.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace dbupdate::embedded {

// The failures the engine tells apart, by SQLite's primary result code.
enum class SqliteFailure {
    Busy, // another connection holds the lock (SQLITE_BUSY or SQLITE_LOCKED)
    ReadOnly,
    DiskFull,
    Io,
    Corrupt,
    NotADatabase,
    CannotOpen,
    Interrupted, // stopped by stopQueriesWhen() (SQLITE_INTERRUPT)
    Other,
};

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message, std::optional<EngineError> raised = {})
        : std::runtime_error(message), code_(code), raised_(std::move(raised)) {}

    // A file or registry that cannot be opened, found before SQLite was asked.
    static SqliteError cannotOpen(const std::string& message);

    // The extended result code (e.g. SQLITE_CONSTRAINT_UNIQUE).
    int code() const { return code_; }
    SqliteFailure failure() const;
    // A UNIQUE or PRIMARY KEY constraint refused the row.
    bool isUniqueViolation() const;
    // The error a registered function or trigger raised, when that is what stopped SQLite.
    const std::optional<EngineError>& raised() const { return raised_; }

private:
    int code_;
    std::optional<EngineError> raised_;
};

} // namespace dbupdate::embedded
