// Writes a bound query block as SQLite SQL and runs it: the select list, WHERE, GROUP BY,
// ORDER BY with Oracle's ordering of numbers and NULLs, and ROWNUM's row limit as LIMIT.
#include "Executors.h"
#include "ExpressionText.h"
#include "FromClause.h"
#include "SelectPlan.h"
#include "embedded/bind/QueryBinder.h"
#include "embedded/storage/SqlText.h"
#include "embedded/storage/ValueText.h"

#include <sqlite3.h>

namespace dbupdate::embedded {

namespace {

std::optional<std::string> fieldText(SqliteStatement& statement, int column) {
    switch (statement.columnType(column)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return std::to_string(statement.columnInt(column));
    case SQLITE_FLOAT:
        return formatReal(statement.columnDouble(column));
    case SQLITE_BLOB:
        return toHex(statement.columnBlob(column));
    default:
        return statement.columnText(column);
    }
}

} // namespace

SelectPlan planSelect(ExecutionContext& context, const Select& select,
                      std::vector<Binding>& bindings, bool sequencesAllowed, bool aliasColumns) {
    SelectPlan plan;
    plan.query =
        bindQuery(context, select, bindings, sequencesAllowed, subqueryPlanner(context, bindings));
    const BoundQuery& query = plan.query;
    const FromText from = fromText(query.from);

    std::vector<std::string> items;
    items.reserve(query.items.size());
    for (const auto& item : query.items)
        items.push_back(expressionText(item.expr));
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i)
        appendItem(list, aliasColumns ? items[i] + " AS c" + std::to_string(i + 1) : items[i]);
    plan.sql =
        std::string(query.distinct ? "SELECT DISTINCT " : "SELECT ") + list + " FROM " + from.sql;
    if (!from.where.empty())
        plan.sql += " WHERE " + from.where;
    if (!query.groupBy.empty()) {
        std::string groups;
        for (const auto& group : query.groupBy)
            appendItem(groups, expressionText(group));
        plan.sql += " GROUP BY " + groups;
    }
    if (!query.orderBy.empty()) {
        std::string keys;
        for (const auto& order : query.orderBy) {
            std::string key;
            ValueKind kind = ValueKind::Unknown;
            if (order.position) {
                kind = query.items[*order.position - 1].expr.kind;
                key = kind == ValueKind::Number ? items[*order.position - 1]
                                                : std::to_string(*order.position);
            } else {
                key = expressionText(order.expr);
                kind = order.expr.kind;
            }
            // SQLite orders integers, doubles and texts by form first; the key orders numbers.
            if (kind == ValueKind::Number)
                key = "ora_sortkey(" + key + ")";
            // Oracle sorts NULL after every value ascending and before them descending.
            appendItem(keys, key + (order.descending ? " DESC NULLS FIRST" : " NULLS LAST"));
        }
        plan.sql += " ORDER BY " + keys;
    }
    if (query.from.rowLimit)
        plan.sql += " LIMIT " + std::to_string(*query.from.rowLimit);
    return plan;
}

SubqueryPlanner subqueryPlanner(ExecutionContext& context, std::vector<Binding>& bindings) {
    return [&context, &bindings](const Select& select) {
        const SelectPlan plan = planSelect(context, select, bindings, false, true);
        PlannedSubquery planned;
        planned.sql = plan.sql;
        planned.columns = plan.query.items.size();
        if (!plan.query.items.empty())
            planned.kind = plan.query.items[0].expr.kind;
        return planned;
    };
}

PreparedSelect prepareSelect(ExecutionContext& context, const Select& select) {
    std::vector<Binding> bindings;
    SelectPlan plan = planSelect(context, select, bindings, true);
    PreparedSelect prepared;
    for (const auto& item : plan.query.items)
        prepared.columns.push_back(item.heading);
    prepared.statement = &context.db.prepare(plan.sql);
    bindAll(*prepared.statement, bindings);
    return prepared;
}

bool readRow(SqliteStatement& statement, std::vector<std::optional<std::string>>& row) {
    if (!statement.step())
        return false;
    const int count = statement.columnCount();
    row.clear();
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        row.push_back(fieldText(statement, i));
    return true;
}

QueryResult runSelect(ExecutionContext& context, const Select& select) {
    PreparedSelect prepared = prepareSelect(context, select);
    StatementReset reset(*prepared.statement);
    QueryResult result;
    result.columns = std::move(prepared.columns);
    std::vector<std::optional<std::string>> row;
    while (readRow(*prepared.statement, row))
        result.rows.push_back(std::move(row));
    return result;
}

} // namespace dbupdate::embedded
