// The columns of one table as a statement names them: INSERT's column list, a key's columns,
// the columns DROP COLUMN drops, the column an UPDATE assigns.
#pragma once

#include "embedded/catalog/CatalogObjects.h"
#include "embedded/parse/SyntaxTree.h"

#include <vector>

namespace dbupdate::embedded {

// ORA-00904 when the table has no column of that name.
const ColumnInfo& bindTableColumn(const TableInfo& table, const Identifier& name);

// Each named once: ORA-00904, and ORA-00957 for a column named twice.
std::vector<const ColumnInfo*> bindColumnList(const TableInfo& table,
                                              const std::vector<Identifier>& names);

} // namespace dbupdate::embedded
