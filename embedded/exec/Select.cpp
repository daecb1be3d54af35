// Plans and runs a query: one source, select list, WHERE, GROUP BY, ORDER BY.
#include "../EngineError.h"
#include "../SqlText.h"
#include "../ValueText.h"
#include "Executors.h"
#include "SelectPlan.h"
#include "TableColumns.h"

#include <sqlite3.h>

namespace dbupdate::embedded {

namespace {

// ORDER BY 2 or ORDER BY alias: the position of a select list column, else nullopt.
std::optional<std::size_t> orderPosition(const Expr& expr, const Select& select,
                                         const std::vector<SelectColumn>& columns) {
    if (expr.kind == Expr::Kind::Number &&
        expr.text.find_first_not_of("0123456789") == std::string::npos) {
        const auto first = expr.text.find_first_not_of('0');
        const std::string significant = first == std::string::npos ? "" : expr.text.substr(first);
        // More digits than a select list could count are out of range, not a failed conversion.
        const bool countable = !significant.empty() && significant.size() <= 9;
        const std::size_t position = countable ? std::stoul(significant) : 0;
        if (position < 1 || position > columns.size())
            throw EngineError(ErrorKind::NotSelectedExpression, {}, expr.begin);
        return position;
    }
    if (expr.kind == Expr::Kind::Column && expr.names.size() == 1) {
        for (std::size_t i = 0; i < select.items.size(); ++i)
            if (select.items[i].alias && select.items[i].alias->name == expr.names[0].name)
                return i + 1;
    }
    return std::nullopt;
}

std::optional<std::string> fieldText(SqliteStatement& statement, int column) {
    switch (statement.columnType(column)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return std::to_string(statement.columnInt(column));
    case SQLITE_FLOAT: {
        // A NUMBER result beyond NUMBER's range (infinity too) overflowed.
        const double value = statement.columnDouble(column);
        if (!isWithinNumberRange(NumberValue{false, 0, value}))
            throw EngineError(ErrorKind::NumericOverflow);
        return formatReal(value);
    }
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
    plan.source = resolveSource(context, select.from);
    ExpressionTranslator translator(context, &plan.source, bindings);
    TranslationRules itemRules;
    itemRules.sequencesAllowed = sequencesAllowed;
    itemRules.aggregatesAllowed = true;
    itemRules.longAllowed = true;

    std::vector<Translated> groupBy;
    TranslationRules groupRules;
    for (const auto& expr : select.groupBy)
        groupBy.push_back(translator.translate(*expr, groupRules));

    std::vector<std::string> items;
    bool anyAggregate = false;
    std::vector<bool> loose; // refers to columns outside aggregates and GROUP BY
    for (const auto& item : select.items) {
        if (item.star) {
            if (!item.star->name.empty() && !plan.source.answersTo(item.star->name))
                throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + item.star->name + "\""},
                                  item.star->position);
            for (const auto& column : plan.source.columns) {
                items.push_back(column.sql);
                plan.columns.push_back(SelectColumn{
                    column.name,
                    column.type ? valueKindOf(*column.type)
                                : (column.numeric ? ValueKind::Number : ValueKind::Text),
                    &column});
                loose.push_back(true);
            }
            continue;
        }
        Translated translated = translator.translate(*item.expr, itemRules);
        anyAggregate |= translated.aggregate;
        bool isGrouped = false;
        for (const auto& group : groupBy)
            isGrouped |= group.sql == translated.sql;
        loose.push_back(translated.columnOutsideAggregate && !isGrouped);
        SelectColumn column;
        column.heading = item.alias ? item.alias->name
                                    : (translated.column ? translated.column->name : item.heading);
        column.kind = translated.kind;
        column.column = translated.column;
        plan.columns.push_back(column);
        items.push_back(translated.sql);
    }
    if (plan.columns.size() > maxColumns)
        throw EngineError(ErrorKind::TooManyColumns);
    if (anyAggregate || !groupBy.empty()) {
        for (bool isLoose : loose)
            if (isLoose)
                throw EngineError(groupBy.empty() ? ErrorKind::NotSingleGroup
                                                  : ErrorKind::NotGroupByExpression);
    }

    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i)
        appendItem(list, aliasColumns ? items[i] + " AS c" + std::to_string(i + 1) : items[i]);
    plan.sql = std::string(select.distinct ? "SELECT DISTINCT " : "SELECT ") + list + " FROM " +
               plan.source.from;
    if (select.where) {
        TranslationRules whereRules;
        plan.sql += " WHERE " + translator.translate(*select.where, whereRules).sql;
    }
    if (!groupBy.empty()) {
        std::string groups;
        for (const auto& group : groupBy)
            appendItem(groups, group.sql);
        plan.sql += " GROUP BY " + groups;
    }
    if (!select.orderBy.empty()) {
        TranslationRules orderRules = itemRules;
        orderRules.sequencesAllowed = false;
        std::string keys;
        for (const auto& order : select.orderBy) {
            std::string key;
            if (auto position = orderPosition(*order.expr, select, plan.columns))
                key = std::to_string(*position);
            else
                key = translator.translate(*order.expr, orderRules).sql;
            // Oracle sorts NULL after every value ascending and before them descending.
            appendItem(keys, key + (order.descending ? " DESC NULLS FIRST" : " NULLS LAST"));
        }
        plan.sql += " ORDER BY " + keys;
    }
    return plan;
}

PreparedSelect prepareSelect(ExecutionContext& context, const Select& select) {
    std::vector<Binding> bindings;
    SelectPlan plan = planSelect(context, select, bindings, true);
    PreparedSelect prepared;
    for (const auto& column : plan.columns)
        prepared.columns.push_back(column.heading);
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
