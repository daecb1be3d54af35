// The SQL functions every engine connection registers with SQLite (ora_put, ora_nextval, ...).
#pragma once

#include "SessionState.h"

struct sqlite3;

namespace dbupdate::embedded {

class SqlFunctions {
public:
    // `state` must outlive the connection's use of the functions.
    static void registerAll(sqlite3* db, SessionState& state);
};

} // namespace dbupdate::embedded
