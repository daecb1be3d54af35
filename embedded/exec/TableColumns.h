// The SQLite side of a table's columns: their declarations and stored values.
#pragma once

#include "ExecutionContext.h"
#include "embedded/functions/SqlFunctions.h"

#include <string>

namespace dbupdate::embedded {

// The SQLite column declaration. Only FLOAT columns declare a type (REAL); the others keep
// each value exactly as the engine's conversion stored it.
std::string physicalDeclaration(const ColumnInfo& column);

// The SQL that stores `valueSql` into `column`: conversion, length and NOT NULL checks.
// `nullCheck` applies to a NOT NULL column only. A `repeatable` value (a
// column reference) may be read more than once, which lets whole numbers that already fit
// a numeric column skip the conversion function.
std::string storedValue(const TableInfo& table, const ColumnInfo& column,
                        const std::string& valueSql, NullCheck nullCheck, bool repeatable = false);

} // namespace dbupdate::embedded
