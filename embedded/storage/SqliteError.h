// A failure reported by SQLite, before the engine maps it to an Oracle error.
#pragma once

#include "embedded/error/EngineError.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace dbupdate::embedded {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message, std::optional<EngineError> raised = {})
        : std::runtime_error(message), code_(code), raised_(std::move(raised)) {}

    // The extended result code (e.g. SQLITE_CONSTRAINT_UNIQUE).
    int code() const { return code_; }
    // The error a registered function or trigger raised, when that is what stopped SQLite.
    const std::optional<EngineError>& raised() const { return raised_; }

private:
    int code_;
    std::optional<EngineError> raised_;
};

} // namespace dbupdate::embedded
