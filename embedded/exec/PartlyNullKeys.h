// Composite unique keys with some NULL columns, compared on the others as Oracle does.
#pragma once

#include "ExecutionContext.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// SQLite's unique index lets any row with a NULL key column in; Oracle leaves out only rows
// whose whole key is NULL, so (1, NULL) twice collide. A companion partial unique index
// holds the rows whose key is partly NULL, NULL written as '' (a value no column stores,
// since '' is NULL). `keys` are the SQLite key columns of `physicalIndex`; a key of one
// column needs none.
void addPartlyNullIndex(ExecutionContext& context, const std::string& physicalTable,
                        const std::string& physicalIndex, const std::vector<std::string>& keys,
                        const std::string& reportName);

// Names the companion of `physicalIndex` in ORA-00001 as `reportName`, if it has one.
void renamePartlyNullIndex(ExecutionContext& context, const std::string& physicalIndex,
                           const std::string& reportName);

void dropPartlyNullIndex(ExecutionContext& context, const std::string& physicalIndex);

} // namespace dbupdate::embedded
