// CHECK constraints: validated against the rows present, then kept by SQLite triggers.
#pragma once

#include "ExecutionContext.h"
#include "embedded/bind/BoundStoredTexts.h"

namespace dbupdate::embedded {

// When `check` is enabled, installs the guard that raises ORA-02290 for the bound `condition`;
// first checks the rows already in `table` when it is validated, enabled or not (ORA-02293).
void addCheckConstraint(ExecutionContext& context, const TableInfo& table,
                        const BoundCheck& condition, const ConstraintInfo& check);

// ENABLE [VALIDATE] of a check condition (not NOT NULL): checks the rows when `validate`, and
// installs the guard when it was disabled.
void enableCheckConstraint(ExecutionContext& context, const TableInfo& table,
                           const BoundCheck& condition, const ConstraintInfo& check, bool validate);

// The rows of `table` checked against the bound `condition` (ORA-02293).
void validateCheckConstraint(ExecutionContext& context, const TableInfo& table,
                             const BoundCheck& condition, const ConstraintInfo& check);

// Removes the guard of a check constraint; nothing for a NOT NULL constraint.
void dropCheckGuard(ExecutionContext& context, const ConstraintInfo& check);

} // namespace dbupdate::embedded
