// The engine's boundary: only OracleError leaves it; any other failure becomes an internal error.
#pragma once

#include "EngineError.h"

#include <exception>
#include <utility>

namespace dbupdate::embedded {

// Runs `action`; an exception other than OracleError comes out as ORA-00600 with its text.
template <class Action> decltype(auto) oracleErrorsOnly(Action&& action) {
    try {
        return std::forward<Action>(action)();
    } catch (const OracleError&) {
        throw;
    } catch (const std::exception& error) {
        throw EngineError(ErrorKind::Internal, {"exception", error.what()});
    } catch (...) {
        throw EngineError(ErrorKind::Internal, {"exception", "unknown"});
    }
}

} // namespace dbupdate::embedded
