// Errors of the embedded engine, handed on as the query contract reports them.
#pragma once

#include "embedded/error/EngineError.h"
#include "embedded/error/OracleError.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/DiskFull.h"

#include <utility>

namespace dbupdate::provider {

// Runs `action`; an embedded::OracleError leaves as an upgrade::DatabaseError with its text,
// a full disk as upgrade::DiskFull.
template <typename Action> decltype(auto) reportingEmbeddedErrors(Action&& action) {
    try {
        return std::forward<Action>(action)();
    } catch (const embedded::EngineError& error) {
        if (error.kind() == embedded::ErrorKind::DiskFull)
            throw upgrade::DiskFull(error.what());
        throw upgrade::DatabaseError(error.what());
    } catch (const embedded::OracleError& error) {
        throw upgrade::DatabaseError(error.what());
    }
}

} // namespace dbupdate::provider
