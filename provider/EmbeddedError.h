// Errors of the embedded engine, handed on as the query contract reports them.
#pragma once

#include "embedded/error/OracleError.h"
#include "upgrade/DatabaseError.h"

#include <utility>

namespace dbupdate::provider {

// Runs `action`; an embedded::OracleError leaves as an upgrade::DatabaseError with its text.
template <typename Action> decltype(auto) reportingEmbeddedErrors(Action&& action) {
    try {
        return std::forward<Action>(action)();
    } catch (const embedded::OracleError& error) {
        throw upgrade::DatabaseError(error.what());
    }
}

} // namespace dbupdate::provider
