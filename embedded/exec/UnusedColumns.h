// Columns set unused: kept in SQLite, absent from the catalogue, until DROP UNUSED COLUMNS.
#pragma once

#include "ExecutionContext.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// Renames the SQLite column of `column` to a name no catalogue column can take. SQLite rewrites
// only the schema text, so the statement costs the same whatever the rows.
void hideColumn(ExecutionContext& context, const TableInfo& table, const ColumnInfo& column);

// The SQLite columns of `table` that the catalogue does not list.
std::vector<std::string> unusedColumns(ExecutionContext& context, const TableInfo& table);

} // namespace dbupdate::embedded
