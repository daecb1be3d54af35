// The BEFORE EACH ROW triggers an INSERT or UPDATE fires, compiled when the statement runs (as
// Oracle recompiles an invalid trigger) and applied to the row's new values in its SQLite text.
#pragma once

#include "ExecutionContext.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// The SQL of a column's value for the row being written.
struct NewValue {
    std::string sql;
    bool stored = false;     // in the column's stored form already, its NOT NULL check passed
    bool repeatable = false; // may be read more than once (a column reference)
};

// True when the stored trigger names `column` (in its header or its body).
bool triggerNamesColumn(const TriggerInfo& trigger, const std::string& column);

class RowTriggers {
public:
    enum class Event { Insert, Update };

    // `updated`: for an UPDATE, which columns (in table order) its SET list names. A trigger
    // that fires and no longer compiles is marked INVALID; one that compiles again, VALID.
    RowTriggers(ExecutionContext& context, const TableInfo& table, Event event,
                const std::vector<bool>& updated = {});

    // Runs the assignments of the triggers that fire over `values` (one per column, in table
    // order; for an INSERT the given or default value, for an UPDATE the SET value or the
    // column itself): each column a trigger assigns gets its value and is marked in `assigned`.
    void apply(std::vector<NewValue>& values, std::vector<bool>& assigned,
               std::vector<Binding>& bindings);

    // SQL that fails each row with ORA-04098, when a trigger that fires cannot compile.
    const std::string& failureSql() const { return failureSql_; }

private:
    ExecutionContext& context_;
    const TableInfo& table_;
    Event event_;
    std::vector<TriggerDefinition> firing_;
    std::vector<const TriggerInfo*> firingInfo_;
    std::string failureSql_;
};

} // namespace dbupdate::embedded
