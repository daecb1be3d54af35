// Runs UPDATE … SET column = expression | (column, …) = (subquery) … [WHERE], converting each
// value to its column's type, with the row triggers that fire; ROWNUM comparisons among the
// AND-ed conditions limit the rows updated, as in a query.
#include "Executors.h"
#include "ExpressionTranslator.h"
#include "RowTriggers.h"
#include "StatementKeys.h"
#include "TableColumns.h"
#include "embedded/bind/ColumnList.h"
#include "embedded/bind/FromBinder.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

std::int64_t runUpdate(ExecutionContext& context, const Update& update) {
    auto table = resolveTable(context, update.table.table);
    std::optional<std::string> alias;
    if (update.table.alias)
        alias = update.table.alias->name;
    Source source = tableSource(table, alias);
    std::vector<Binding> bindings;
    ExpressionTranslator translator(context, &source, bindings);
    ExpressionRules valueRules;
    valueRules.sequencesAllowed = true;
    valueRules.longAllowed = true;

    // The row as the triggers see it: the SET values, the other columns as they are.
    std::vector<NewValue> row(table->columns.size());
    for (std::size_t i = 0; i < table->columns.size(); ++i)
        row[i] = NewValue{quoteSqlName(table->columns[i].physical), true, true};
    std::vector<bool> updated(row.size());
    std::vector<std::size_t> order;
    auto assign = [&](const Identifier& name) {
        const ColumnInfo* column = &bindTableColumn(*table, name);
        const auto index = static_cast<std::size_t>(column - table->columns.data());
        if (updated[index])
            throw EngineError(ErrorKind::DuplicateColumn, {}, name.position);
        updated[index] = true;
        order.push_back(index);
        return index;
    };
    auto setValue = [&](std::size_t index, const Translated& value) {
        const ColumnInfo& column = table->columns[index];
        // A column copied into a column of the same type is stored already.
        const bool stored = value.column && value.column->type == column.type &&
                            (!column.notNull || table->column(value.column->name)->notNull);
        row[index] = NewValue{value.sql, stored, value.column != nullptr};
    };
    for (const Assignment& assignment : update.assignments) {
        if (!assignment.rowColumns.empty()) {
            std::vector<std::size_t> indexes;
            for (const auto& name : assignment.rowColumns)
                indexes.push_back(assign(name));
            const auto values = translator.translateRow(*assignment.value, indexes.size());
            for (std::size_t i = 0; i < indexes.size(); ++i)
                setValue(indexes[i], values[i]);
            continue;
        }
        const std::size_t index = assign(assignment.column);
        const ColumnInfo& column = table->columns[index];
        if (!assignment.value) {
            row[index] = NewValue{column.defaultText
                                      ? defaultValueSql(context, *column.defaultText, bindings)
                                      : "NULL"};
            continue;
        }
        setValue(index, translator.translate(*assignment.value, valueRules));
    }
    RowTriggers triggers(context, *table, RowTriggers::Event::Update, updated);
    std::vector<bool> assigned = updated;
    triggers.apply(row, assigned, bindings);
    for (std::size_t i = 0; i < assigned.size(); ++i)
        if (assigned[i] && !updated[i])
            order.push_back(i);

    std::string assignments;
    for (const std::size_t index : order) {
        const ColumnInfo& column = table->columns[index];
        const NewValue& value = row[index];
        std::string sql = value.stored ? value.sql
                                       : storedValue(*table, column, value.sql, NullCheck::OnUpdate,
                                                     value.repeatable);
        if (assignments.empty() && !triggers.failureSql().empty())
            sql = triggers.failureSql();
        appendItem(assignments, quoteSqlName(column.physical) + " = " + sql);
    }
    std::string sql = "UPDATE " + quoteSqlName(table->physical) + " SET " + assignments;
    if (update.where) {
        std::vector<const Expr*> conjuncts;
        splitConjuncts(*update.where, conjuncts);
        std::optional<long long> rowLimit;
        std::string condition;
        bool limited = false;
        for (const Expr* conjunct : conjuncts) {
            if (auto limit = rownumLimit(*conjunct)) {
                limited = true;
                if (*limit)
                    rowLimit = std::min(rowLimit.value_or(**limit), **limit);
                continue;
            }
            condition += (condition.empty() ? "(" : " AND (") +
                         translator.translate(*conjunct, ExpressionRules{}).sql + ")";
        }
        if (!limited) {
            sql += " WHERE " + translator.translate(*update.where, ExpressionRules{}).sql;
        } else if (rowLimit || !condition.empty()) {
            sql += " WHERE rowid IN (SELECT rowid FROM " + quoteSqlName(table->physical) +
                   (condition.empty() ? std::string() : " WHERE " + condition) +
                   (rowLimit ? " LIMIT " + std::to_string(*rowLimit) : std::string()) + ")";
        }
    }
    std::int64_t changedRows = 0;
    runWithStatementKeys(context, *table, [&] {
        auto& statement = context.db.prepare(sql);
        StatementReset reset(statement);
        bindAll(statement, bindings);
        statement.run();
        changedRows = context.db.changes();
    });
    return changedRows;
}

} // namespace dbupdate::embedded
