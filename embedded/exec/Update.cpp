// Runs UPDATE … SET column = expression | (column, …) = (subquery) … [WHERE], converting each
// value to its column's type, with the row triggers that fire; ROWNUM comparisons limit the
// rows updated, as in a query.
#include "Executors.h"
#include "ExpressionText.h"
#include "RowTriggers.h"
#include "StatementKeys.h"
#include "SubqueryReads.h"
#include "TableColumns.h"
#include "ViewCheckOption.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

std::string conditionText(const BoundUpdate& update, const TableInfo& table) {
    if (!update.rowsLimited)
        return update.conditions.empty() ? std::string()
                                         : " WHERE " + expressionText(update.conditions.front());
    if (!update.rowLimit && update.conditions.empty())
        return {};
    std::string condition;
    for (const BoundExpr& conjunct : update.conditions)
        condition += (condition.empty() ? "(" : " AND (") + expressionText(conjunct) + ")";
    return " WHERE rowid IN (SELECT rowid FROM " + quoteSqlName(table.physical) +
           (condition.empty() ? std::string() : " WHERE " + condition) +
           (update.rowLimit ? " LIMIT " + std::to_string(*update.rowLimit) : std::string()) + ")";
}

constexpr const char* readValues = "temp.ora_update_values";

// SQLite evaluates a subquery per row against the table as changed so far, where every row of
// the statement must be read as it was when the statement began. When a SET or WHERE subquery
// reads the updated table, the chosen rows and those SET values are read first into a temporary
// table keyed by rowid; the update then writes them. Returns the condition that picks those rows.
std::string readRowsFirst(ExecutionContext& context, const BoundUpdate& update,
                          const TableInfo& table, std::vector<NewValue>& row) {
    const std::string physical = quoteSqlName(table.physical);
    std::string columns = "r INTEGER PRIMARY KEY";
    std::string selected = "rowid";
    std::size_t count = 0;
    for (const BoundAssignment& assignment : update.assignments) {
        if (!assignment.value || !subqueryReads(*assignment.value, table))
            continue;
        const std::string name = "v" + std::to_string(++count);
        columns += ", " + name;
        selected += ", " + expressionText(*assignment.value);
        row[assignment.column] = NewValue{"(SELECT " + name + " FROM " + readValues +
                                          " WHERE r = " + physical + ".rowid)"};
    }
    context.db.run(std::string("DROP TABLE IF EXISTS ") + readValues);
    context.db.run("CREATE TEMP TABLE ora_update_values(" + columns + ")");
    context.db.run(std::string("INSERT INTO ") + readValues + " SELECT " + selected + " FROM " +
                       physical + conditionText(update, table),
                   update.bindings);
    return std::string(" WHERE rowid IN (SELECT r FROM ") + readValues + ")";
}

bool subqueriesRead(const BoundUpdate& update, const TableInfo& table) {
    for (const BoundAssignment& assignment : update.assignments)
        if (assignment.value && subqueryReads(*assignment.value, table))
            return true;
    for (const BoundExpr& condition : update.conditions)
        if (subqueryReads(condition, table))
            return true;
    return false;
}

} // namespace

std::int64_t runUpdate(ExecutionContext& context, BoundUpdate& update) {
    const TableInfo& table = *update.target.table;

    // The row as the triggers see it: the SET values, the other columns as they are.
    std::vector<NewValue> row(table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        row[i] = NewValue{quoteSqlName(table.columns[i].physical), true, true};
    std::vector<bool> updated(row.size());
    std::vector<std::size_t> order;
    for (const BoundAssignment& assignment : update.assignments) {
        const ColumnInfo& column = table.columns[assignment.column];
        updated[assignment.column] = true;
        order.push_back(assignment.column);
        if (!assignment.value) {
            row[assignment.column] = NewValue{
                assignment.defaultValue ? expressionText(*assignment.defaultValue) : "NULL"};
            continue;
        }
        const BoundExpr& value = *assignment.value;
        const SourceColumn* copied = value.form == BoundExpr::Form::Column ? value.column : nullptr;
        // A column copied into a column of the same type is stored already.
        const bool stored = copied && copied->type == column.type &&
                            (!column.notNull || table.column(copied->name)->notNull);
        row[assignment.column] = NewValue{expressionText(value), stored, copied != nullptr};
    }
    const bool readFirst = subqueriesRead(update, table);
    const std::string condition =
        readFirst ? readRowsFirst(context, update, table, row) : conditionText(update, table);
    const std::string triggerFailure = recordTriggerStates(context, update.triggers);
    std::vector<bool> assigned = updated;
    applyRowTriggers(table, update.triggers, row, assigned);
    for (std::size_t i = 0; i < assigned.size(); ++i)
        if (assigned[i] && !updated[i])
            order.push_back(i);

    std::string assignments;
    for (const std::size_t index : order) {
        const ColumnInfo& column = table.columns[index];
        const NewValue& value = row[index];
        std::string sql = value.stored ? value.sql
                                       : storedValue(table, column, value.sql, NullCheck::OnUpdate,
                                                     value.repeatable);
        if (assignments.empty() && !triggerFailure.empty())
            sql = triggerFailure;
        appendItem(assignments, quoteSqlName(column.physical) + " = " + sql);
    }
    const std::string sql = "UPDATE " + quoteSqlName(table.physical) + " SET " + assignments +
                            condition + viewCheckClause(update.viewChecks);
    std::int64_t changedRows = 0;
    runWithStatementKeys(context, table, [&] {
        context.db.run(sql, update.bindings);
        changedRows = context.db.changes();
    });
    if (readFirst)
        context.db.run(std::string("DROP TABLE ") + readValues);
    return changedRows;
}

} // namespace dbupdate::embedded
