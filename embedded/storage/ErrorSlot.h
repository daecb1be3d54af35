// The error a registered function or trigger raised inside SQLite, kept with its kind and
// arguments, so that nobody reads an error back out of SQLite's message text.
#pragma once

#include "embedded/error/EngineError.h"

#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_context;

namespace dbupdate::embedded {

// SQLite runs a function on the thread that steps its statement, and the failure surfaces from
// that same step; so one slot per thread serves every connection.
class ErrorSlot {
public:
    // Fails the function's call with `error`: the slot keeps it for the call's connection, and
    // SQLite gets its line only to stop the statement.
    static void fail(sqlite3_context* context, const EngineError& error);
    // The error kept for `db` since the last take; empties the slot either way.
    static std::optional<EngineError> take(sqlite3* db);
};

// The SQL expression that fails its statement with `kind` (through ora_raise, which fills the
// slot), for the conditions and triggers the engine writes.
std::string raiseErrorSql(ErrorKind kind, const std::vector<std::string>& arguments = {});

} // namespace dbupdate::embedded
