// The SQL functions every engine connection registers with SQLite (ora_put, ora_nextval, ...).
#pragma once

#include "SessionState.h"

#include <string>

struct sqlite3;
struct sqlite3_value;

namespace dbupdate::embedded {

class SqliteDatabase;

class SqlFunctions {
public:
    // `state` must outlive the connection's use of the functions.
    static void registerAll(SqliteDatabase& db, SessionState& state);
};

// What ora_put raises for a NULL value: nothing in a nullable column; in a NOT NULL one,
// ORA-01400 on INSERT and ORA-01407 on UPDATE. Its number is ora_put's fifth argument.
enum class NullCheck { Nullable = 0, OnInsert = 1, OnUpdate = 2 };

// Any value as Oracle's implicit conversion to text writes it.
std::string implicitText(sqlite3_value* value);

// The string, conversion and date functions of ScalarFunctions.cpp.
void registerScalarFunctions(sqlite3* db, SessionState& state);

} // namespace dbupdate::embedded
