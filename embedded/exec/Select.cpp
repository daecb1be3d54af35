// Plans and runs a query: FROM list, select list, WHERE, GROUP BY, ORDER BY.
#include "Executors.h"
#include "SelectPlan.h"
#include "TableColumns.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"
#include "embedded/storage/ValueText.h"

#include <sqlite3.h>

namespace dbupdate::embedded {

namespace {

// ORDER BY 2 or ORDER BY alias: the position of a select list column, else nullopt.
std::optional<std::size_t> orderPosition(const Expr& expr, const Select& select,
                                         const std::vector<SelectColumn>& columns) {
    if (expr.kind == Expr::Kind::Number &&
        expr.literal.find_first_not_of("0123456789") == std::string::npos) {
        const auto first = expr.literal.find_first_not_of('0');
        const std::string significant =
            first == std::string::npos ? "" : expr.literal.substr(first);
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
    FromClause from = planFrom(context, select, bindings);
    const std::vector<const Source*> scope = from.scope();
    ExpressionTranslator translator(context, scope, bindings);
    ExpressionRules itemRules;
    itemRules.sequencesAllowed = sequencesAllowed;
    itemRules.aggregatesAllowed = true;
    itemRules.longAllowed = true;
    itemRules.rownumAllowed = true;

    std::vector<Translated> groupBy;
    ExpressionRules groupRules;
    for (const auto& expr : select.groupBy)
        groupBy.push_back(translator.translate(*expr, groupRules));

    std::vector<std::string> items;
    bool anyAggregate = false;
    std::vector<bool> loose; // refers to columns outside aggregates and GROUP BY
    for (const auto& item : select.items) {
        if (item.star) {
            bool matched = false;
            for (const Source* source : scope) {
                if (!item.star->name.empty() && !source->answersTo(item.star->name))
                    continue;
                matched = true;
                for (const auto& column : source->columns) {
                    items.push_back(column.sql);
                    plan.columns.push_back(SelectColumn{
                        column.name,
                        column.type ? valueKindOf(*column.type)
                                    : (column.numeric ? ValueKind::Number : ValueKind::Text),
                        &column, source});
                    loose.push_back(true);
                }
            }
            if (!matched)
                throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + item.star->name + "\""},
                                  item.star->position);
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
        if (translated.column)
            column.source = resolveColumn(scope, item.expr->names).source;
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

    // ROWNUM counts rows before DISTINCT, grouping and sorting; a LIMIT would count after.
    if (from.rowLimit &&
        (select.distinct || anyAggregate || !groupBy.empty() || !select.orderBy.empty()))
        throw EngineError(ErrorKind::Unimplemented);

    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i)
        appendItem(list, aliasColumns ? items[i] + " AS c" + std::to_string(i + 1) : items[i]);
    plan.sql =
        std::string(select.distinct ? "SELECT DISTINCT " : "SELECT ") + list + " FROM " + from.sql;
    if (!from.where.empty())
        plan.sql += " WHERE " + from.where;
    if (!groupBy.empty()) {
        std::string groups;
        for (const auto& group : groupBy)
            appendItem(groups, group.sql);
        plan.sql += " GROUP BY " + groups;
    }
    if (!select.orderBy.empty()) {
        ExpressionRules orderRules = itemRules;
        orderRules.sequencesAllowed = false;
        std::string keys;
        for (const auto& order : select.orderBy) {
            std::string key;
            ValueKind kind = ValueKind::Unknown;
            if (auto position = orderPosition(*order.expr, select, plan.columns)) {
                key = std::to_string(*position);
                kind = plan.columns[*position - 1].kind;
                if (kind == ValueKind::Number)
                    key = items[*position - 1];
            } else {
                const Translated translated = translator.translate(*order.expr, orderRules);
                key = translated.sql;
                kind = translated.kind;
            }
            // SQLite orders integers, doubles and texts by form first; the key orders numbers.
            if (kind == ValueKind::Number)
                key = "ora_sortkey(" + key + ")";
            // Oracle sorts NULL after every value ascending and before them descending.
            appendItem(keys, key + (order.descending ? " DESC NULLS FIRST" : " NULLS LAST"));
        }
        plan.sql += " ORDER BY " + keys;
    }
    if (from.rowLimit)
        plan.sql += " LIMIT " + std::to_string(*from.rowLimit);
    plan.sources = std::move(from.sources);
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
