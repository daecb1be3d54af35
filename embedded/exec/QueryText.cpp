// Writes a bound query as SQLite SQL: the select list, WHERE, GROUP BY, HAVING, ORDER BY with
// Oracle's ordering of numbers and NULLs, ROWNUM's row limit, and UNION, INTERSECT and MINUS.
#include "QueryText.h"

#include "ExpressionText.h"
#include "FromClause.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

std::string columnAlias(std::size_t index) {
    return "c" + std::to_string(index + 1);
}

// SQLite orders integers, doubles and texts by form first; the key orders numbers. Oracle
// sorts NULL after every value ascending and before them descending, unless told otherwise.
std::string sortKey(std::string key, ValueKind kind, const BoundOrderKey& order) {
    if (kind == ValueKind::Number)
        key = "ora_sortkey(" + key + ")";
    const bool nullsFirst = order.nullsFirst.value_or(order.descending);
    return key + (order.descending ? " DESC" : "") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
}

bool rowsChangeAfterLimit(const BoundQuery& query) {
    return query.distinct || query.aggregated || !query.orderBy.empty();
}

// One query block; the ORDER BY of a compound query sorts the whole, not its first block.
std::string blockText(const BoundQuery& query, bool aliasColumns) {
    FromText from = fromText(query.from);
    // ROWNUM counts the rows of the table before they are made distinct, grouped or sorted:
    // those rows are taken first, and the rest of the block works on them. The OFFSET keeps
    // SQLite from merging the two, which would take the rows after sorting.
    const bool limitFirst = query.from.rowLimit && rowsChangeAfterLimit(query);
    if (limitFirst) {
        const Source& only = *query.from.joins.front().source;
        from.sql = "(SELECT * FROM " + from.sql +
                   (from.where.empty() ? "" : " WHERE " + from.where) + " LIMIT " +
                   std::to_string(*query.from.rowLimit) + " OFFSET 0) AS " + only.sqlName;
        from.where.clear();
    }

    std::vector<std::string> items;
    items.reserve(query.items.size());
    for (const auto& item : query.items)
        items.push_back(expressionText(item.expr));
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i)
        appendItem(list, aliasColumns ? items[i] + " AS " + columnAlias(i) : items[i]);
    const std::string select = query.distinct ? "SELECT DISTINCT " : "SELECT ";
    if (query.aggregatedInOrderOnly) {
        // SQLite takes a query as an aggregate one only from its select list and HAVING: the
        // keys are aggregated into the one row, and the list, which reads no column of the
        // rows, is that row's.
        std::string keys;
        for (const auto& order : query.orderBy)
            if (!order.position)
                appendItem(keys, expressionText(order.expr));
        return select + list + " FROM (SELECT " + keys + " FROM " + from.sql +
               (from.where.empty() ? "" : " WHERE " + from.where) + ")";
    }
    std::string sql = select + list + " FROM " + from.sql;
    if (!from.where.empty())
        sql += " WHERE " + from.where;
    if (!query.groupBy.empty()) {
        std::string groups;
        for (const auto& group : query.groupBy)
            appendItem(groups, expressionText(group));
        sql += " GROUP BY " + groups;
    }
    if (query.having)
        sql += " HAVING " + expressionText(*query.having);
    if (!query.orderBy.empty() && query.setOperations.empty()) {
        std::string keys;
        for (const auto& order : query.orderBy) {
            if (order.position) {
                const ValueKind kind = query.items[*order.position - 1].expr.kind;
                appendItem(keys,
                           sortKey(kind == ValueKind::Number ? items[*order.position - 1]
                                                             : std::to_string(*order.position),
                                   kind, order));
            } else {
                appendItem(keys, sortKey(expressionText(order.expr), order.expr.kind, order));
            }
        }
        sql += " ORDER BY " + keys;
    }
    // OFFSET 0 keeps SQLite from merging a limited inline view into a block that groups or
    // sorts its rows.
    if (query.from.rowLimit && !limitFirst)
        sql += " LIMIT " + std::to_string(*query.from.rowLimit) + " OFFSET 0";
    return sql;
}

const char* operatorText(SetOperation::Type type) {
    switch (type) {
    case SetOperation::Type::Union:
        return " UNION ";
    case SetOperation::Type::UnionAll:
        return " UNION ALL ";
    case SetOperation::Type::Intersect:
        return " INTERSECT ";
    case SetOperation::Type::Minus:
        return " EXCEPT ";
    }
    return " UNION ";
}

// A block of a compound: SQLite takes no LIMIT on one, so a limited block is its own query.
std::string memberText(const BoundQuery& block) {
    const std::string text = blockText(block, true);
    return block.from.rowLimit ? "SELECT * FROM (" + text + ")" : text;
}

} // namespace

std::string queryText(const BoundQuery& query, bool aliasColumns) {
    if (query.setOperations.empty())
        return blockText(query, aliasColumns);
    std::string sql = memberText(query);
    for (const auto& operation : query.setOperations)
        sql += operatorText(operation.type) + memberText(*operation.query);
    if (query.orderBy.empty())
        return sql;
    std::string keys;
    for (const auto& order : query.orderBy) {
        const std::size_t index = *order.position - 1;
        appendItem(keys, sortKey(columnAlias(index), query.items[index].expr.kind, order));
    }
    return "SELECT * FROM (" + sql + ") ORDER BY " + keys;
}

} // namespace dbupdate::embedded
