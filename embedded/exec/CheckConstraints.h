// CHECK constraints: validated against the rows present, then kept by SQLite triggers.
#pragma once

#include "ExecutionContext.h"

namespace dbupdate::embedded {

// Checks the rows already in `table` against the bound `condition` of `check` (ORA-02293) and
// installs the guard that raises ORA-02290.
void addCheckConstraint(ExecutionContext& context, const TableInfo& table, const Expr& condition,
                        const ConstraintInfo& check);

// Removes the guard of a check constraint; nothing for a NOT NULL constraint.
void dropCheckGuard(ExecutionContext& context, const ConstraintInfo& check);

} // namespace dbupdate::embedded
