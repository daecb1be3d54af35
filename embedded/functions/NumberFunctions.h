// The SQL functions that store, compute, compare and aggregate numbers exactly.
#pragma once

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace dbupdate::embedded {

class NumberFunctions {
public:
    // ora_number, ora_add, ora_compare, ora_sortkey, ora_round, ora_sum, ...
    static void registerAll(sqlite3* db);

    // ora_put's conversions: NUMBER(p,s), FLOAT(b), BINARY_FLOAT / BINARY_DOUBLE.
    static void putNumber(sqlite3_context* context, sqlite3_value* value, sqlite3_value* precision,
                          sqlite3_value* scale);
    static void putFloat(sqlite3_context* context, sqlite3_value* value, sqlite3_value* bits);
    static void putBinary(sqlite3_context* context, sqlite3_value* value, bool single);
};

} // namespace dbupdate::embedded
