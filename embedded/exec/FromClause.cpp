// The SQLite text of a bound FROM list and WHERE clause.
#include "FromClause.h"

#include "ExpressionText.h"
#include "QueryText.h"

namespace dbupdate::embedded {

namespace {

const char* joinWord(Join::Type type) {
    switch (type) {
    // A comma or CROSS JOIN is an inner join without a condition. SQLite never reorders its own
    // CROSS JOIN, so a badly ordered FROM list would be run in that order.
    case Join::Type::Cross:
    case Join::Type::Inner:
        return " JOIN ";
    case Join::Type::Left:
        return " LEFT JOIN ";
    case Join::Type::Right:
        return " RIGHT JOIN ";
    case Join::Type::Full:
        return " FULL JOIN ";
    }
    return " JOIN ";
}

std::string conjunctionText(const std::vector<BoundExpr>& conjuncts) {
    std::string text;
    for (const auto& conjunct : conjuncts)
        text += (text.empty() ? "" : " AND ") + expressionText(conjunct);
    return text;
}

std::string sourceText(const Source& source) {
    std::string text = source.view ? "(" + queryText(*source.view, true) + ")" : source.from;
    if (!source.sqlName.empty())
        text += " AS " + source.sqlName;
    return text;
}

} // namespace

FromText fromText(const BoundFrom& from) {
    FromText text;
    text.where = conjunctionText(from.where);
    for (std::size_t i = 0; i < from.joins.size(); ++i) {
        const BoundJoin& join = from.joins[i];
        if (i == 0) {
            text.sql = sourceText(*join.source);
            if (!join.on.empty()) {
                const std::string filter = conjunctionText(join.on);
                text.where = text.where.empty() ? filter : "(" + filter + ") AND " + text.where;
            }
            continue;
        }
        text.sql += joinWord(join.type) + sourceText(*join.source);
        if (!join.on.empty())
            text.sql += " ON " + conjunctionText(join.on);
    }
    return text;
}

} // namespace dbupdate::embedded
