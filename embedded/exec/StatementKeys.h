// Unique keys checked at the end of a statement, as Oracle checks them, not row by row.
#pragma once

#include "ExecutionContext.h"

#include <functional>

namespace dbupdate::embedded {

// Runs `change` on `table`. SQLite checks unique indexes row by row, so a statement such as
// UPDATE t SET id = id + 1 can fail on a row although the statement's result has no
// duplicate. Such a failure runs the change again with the table's unique indexes set
// aside, then builds them again over the result: only a duplicate left at the end is
// ORA-00001. Throws SqliteError or OracleError.
void runWithStatementKeys(ExecutionContext& context, const TableInfo& table,
                          const std::function<void()>& change);

// Runs `change`, which adds rows to `table`. On a unique failure it throws the ORA-00001 of
// the key whose index SQLite's message names; when the message fits no single unique index of
// the table, the change runs again as a probe, undone afterwards, to find the key.
void runNamingViolatedKey(ExecutionContext& context, const TableInfo& table,
                          const std::function<void()>& change);

} // namespace dbupdate::embedded
