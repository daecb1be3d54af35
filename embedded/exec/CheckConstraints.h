// CHECK constraints: validated against the rows present, then kept by SQLite triggers.
#pragma once

#include "ExecutionContext.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// The columns a check condition names, in written order; the error Oracle gives for a session
// value, a sequence or a subquery in it.
std::vector<std::string> checkConditionColumns(const Expr& condition);

// Completes `check` (its columns and search condition) from `definition`, checks the rows
// already in `table` (ORA-02293) and installs the guard that raises ORA-02290.
void addCheckConstraint(ExecutionContext& context, const TableInfo& table,
                        const ConstraintDefinition& definition, ConstraintInfo& check);

// Removes the guard of a check constraint; nothing for a NOT NULL constraint.
void dropCheckGuard(ExecutionContext& context, const ConstraintInfo& check);

} // namespace dbupdate::embedded
