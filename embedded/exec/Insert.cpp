// Runs INSERT … VALUES and INSERT … SELECT, with defaults, row triggers and column checks.
#include "Executors.h"
#include "ExpressionText.h"
#include "QueryText.h"
#include "RowTriggers.h"
#include "StatementKeys.h"
#include "TableColumns.h"
#include "ViewCheckOption.h"
#include "embedded/functions/SqlFunctions.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

// The name queryText gives the i-th result column when it aliases them.
std::string resultColumn(std::size_t i) {
    std::string name = std::to_string(i + 1);
    name.insert(name.begin(), 'c');
    return name;
}

} // namespace

std::int64_t runInsert(ExecutionContext& context, BoundInsert& insert) {
    const std::shared_ptr<const TableInfo>& table = insert.table;
    std::vector<std::string> given(table->columns.size());
    for (std::size_t i = 0; i < insert.targets.size(); ++i) {
        const auto index = static_cast<std::size_t>(insert.targets[i] - table->columns.data());
        if (insert.select)
            given[index] = resultColumn(i);
        else if (insert.values[i])
            given[index] = expressionText(*insert.values[i]);
    }

    // The row as the triggers see it: given values, then defaults, then NULL.
    std::vector<NewValue> row(table->columns.size());
    for (std::size_t i = 0; i < table->columns.size(); ++i)
        row[i].sql = !given[i].empty()    ? given[i]
                     : insert.defaults[i] ? expressionText(*insert.defaults[i])
                                          : "NULL";
    const std::string triggerFailure = recordTriggerStates(context, insert.triggers);
    std::vector<bool> assigned(row.size());
    applyRowTriggers(*table, insert.triggers, row, assigned);
    std::string columns, values;
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
        const ColumnInfo& column = table->columns[i];
        std::string value = storedValue(*table, column, row[i].sql, NullCheck::OnInsert);
        if (i == 0 && !triggerFailure.empty())
            value = triggerFailure;
        appendItem(columns, quoteSqlName(column.physical));
        appendItem(values, value);
    }
    std::string sql = "INSERT INTO " + quoteSqlName(table->physical) + "(" + columns + ") ";
    if (insert.select)
        sql += "SELECT " + values + " FROM (" + queryText(*insert.select, true) + ")";
    else
        sql += "VALUES (" + values + ")";
    sql += viewCheckClause(insert.viewChecks);
    std::int64_t inserted = 0;
    runNamingViolatedKey(context, *table, [&] {
        context.db.run(sql, insert.bindings);
        inserted = context.db.changes();
    });
    if (!table->segmentCreated && inserted > 0)
        context.catalog.markSegmentCreated(table->owner, table->name);
    return inserted;
}

} // namespace dbupdate::embedded
