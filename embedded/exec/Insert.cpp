// Runs INSERT … VALUES and INSERT … SELECT, with defaults, row triggers and column checks.
#include "Executors.h"
#include "ExpressionText.h"
#include "ExpressionTranslator.h"
#include "RowTriggers.h"
#include "SelectPlan.h"
#include "StatementKeys.h"
#include "TableColumns.h"
#include "embedded/bind/ColumnList.h"
#include "embedded/catalog/DictionaryViews.h"
#include "embedded/error/EngineError.h"
#include "embedded/functions/SqlFunctions.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

std::shared_ptr<const TableInfo> targetTable(ExecutionContext& context, const ObjectName& name) {
    if (auto table = context.catalog.findTable(context.owner(name), name.name.name))
        return table;
    if (!name.schema && DictionaryViews::find(name.name.name))
        throw EngineError(ErrorKind::InsufficientPrivileges);
    throw EngineError(ErrorKind::TableNotFound);
}

// The name planSelect gives the i-th result column with aliasColumns.
std::string resultColumn(std::size_t i) {
    std::string name = std::to_string(i + 1);
    name.insert(name.begin(), 'c');
    return name;
}

} // namespace

std::int64_t runInsert(ExecutionContext& context, const Insert& insert) {
    auto table = targetTable(context, insert.table.table);
    std::vector<const ColumnInfo*> targets;
    if (insert.columns.empty()) {
        for (const auto& column : table->columns)
            targets.push_back(&column);
    } else {
        targets = bindColumnList(*table, insert.columns);
    }

    std::vector<Binding> bindings;
    std::vector<std::string> given(table->columns.size());
    std::optional<SelectPlan> plan;
    if (insert.select) {
        plan = planSelect(context, *insert.select, bindings, true, true);
        if (plan->query.items.size() < targets.size())
            throw EngineError(ErrorKind::NotEnoughValues);
        if (plan->query.items.size() > targets.size())
            throw EngineError(ErrorKind::TooManyValues);
    } else {
        if (insert.values.size() < targets.size())
            throw EngineError(ErrorKind::NotEnoughValues);
        if (insert.values.size() > targets.size())
            throw EngineError(ErrorKind::TooManyValues);
    }
    ExpressionTranslator translator(context, nullptr, bindings);
    ExpressionRules rules;
    rules.sequencesAllowed = true;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto index = static_cast<std::size_t>(targets[i] - table->columns.data());
        if (plan)
            given[index] = resultColumn(i);
        else if (insert.values[i])
            given[index] = translator.translate(*insert.values[i], rules).sql;
    }

    // The row as the triggers see it: given values, then defaults, then NULL.
    std::vector<NewValue> row(table->columns.size());
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
        const ColumnInfo& column = table->columns[i];
        row[i].sql = !given[i].empty()    ? given[i]
                     : column.defaultText ? defaultValueSql(context, *column.defaultText, bindings)
                                          : "NULL";
    }
    RowTriggers triggers(context, *table, RowTriggers::Event::Insert);
    std::vector<bool> assigned(row.size());
    triggers.apply(row, assigned, bindings);
    std::string columns, values;
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
        const ColumnInfo& column = table->columns[i];
        std::string value = storedValue(*table, column, row[i].sql, NullCheck::OnInsert);
        if (i == 0 && !triggers.failureSql().empty())
            value = triggers.failureSql();
        appendItem(columns, quoteSqlName(column.physical));
        appendItem(values, value);
    }
    std::string sql = "INSERT INTO " + quoteSqlName(table->physical) + "(" + columns + ") ";
    if (plan)
        sql += "SELECT " + values + " FROM (" + plan->sql + ")";
    else
        sql += "VALUES (" + values + ")";
    std::int64_t inserted = 0;
    runNamingViolatedKey(context, *table, [&] {
        auto& statement = context.db.prepare(sql);
        StatementReset reset(statement);
        bindAll(statement, bindings);
        statement.run();
        inserted = context.db.changes();
    });
    if (!table->segmentCreated && inserted > 0)
        context.catalog.markSegmentCreated(table->owner, table->name);
    return inserted;
}

} // namespace dbupdate::embedded
