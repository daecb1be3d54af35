// The SQL functions every engine connection registers with SQLite (ora_put, ora_nextval, ...).
#pragma once

#include "SessionState.h"
#include "embedded/error/ErrorKind.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace dbupdate::embedded {

class SqlFunctions {
public:
    // `state` must outlive the connection's use of the functions.
    static void registerAll(sqlite3* db, SessionState& state);
};

// What ora_put raises for a NULL value: nothing in a nullable column; in a NOT NULL one,
// ORA-01400 on INSERT and ORA-01407 on UPDATE. Its number is ora_put's fifth argument.
enum class NullCheck { Nullable = 0, OnInsert = 1, OnUpdate = 2 };

// The SQL expression that fails its statement with `kind` (through ora_raise, see ErrorSlot),
// for the conditions and triggers the engine writes.
std::string raiseErrorSql(ErrorKind kind, const std::vector<std::string>& arguments = {});

// Any value as Oracle's implicit conversion to text writes it.
std::string implicitText(sqlite3_value* value);

// The string, conversion and date functions of ScalarFunctions.cpp.
void registerScalarFunctions(sqlite3* db, SessionState& state);

} // namespace dbupdate::embedded
