// Checks and builds the column definitions of CREATE TABLE and ALTER TABLE ADD and MODIFY.
#pragma once

#include "BindContext.h"

#include <vector>

namespace dbupdate::embedded {

// A column's DEFAULT: no column and no subquery may appear in it.
void checkDefaultValue(BindContext& context, const Expr& value);

// A new column placed after `existing`: checks its default (no column may appear in it).
ColumnInfo makeColumn(BindContext& context, const std::vector<ColumnInfo>& existing,
                      const ColumnDefinition& definition, int id);

// ORA-00957 for a name twice in `definitions`, ORA-01754 for a second LONG column.
void checkNewColumns(const std::vector<ColumnInfo>& existing,
                     const std::vector<ColumnDefinition>& definitions);

} // namespace dbupdate::embedded
