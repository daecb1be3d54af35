// The BEFORE EACH ROW triggers of an INSERT or UPDATE, as the binder compiled them: their state
// noted in the catalogue, and their assignments written into the row's new values.
#pragma once

#include "ExecutionContext.h"
#include "embedded/bind/BoundStoredTexts.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// The SQL of a column's value for the row being written.
struct NewValue {
    std::string sql;
    bool stored = false;     // in the column's stored form already, its NOT NULL check passed
    bool repeatable = false; // may be read more than once (a column reference)
};

// Marks INVALID the triggers that no longer compile, VALID those that compile again. Returns
// the SQL that fails each row written with ORA-04098 when one that fires does not compile;
// else empty.
std::string recordTriggerStates(ExecutionContext& context, const BoundRowTriggers& triggers);

// Writes the assignments of the triggers that fire over `values` (one per column, in table
// order; for an INSERT the given or default value, for an UPDATE the SET value or the column
// itself): each column a trigger assigns gets its value and is marked in `assigned`.
void applyRowTriggers(const TableInfo& table, BoundRowTriggers& triggers,
                      std::vector<NewValue>& values, std::vector<bool>& assigned);

} // namespace dbupdate::embedded
