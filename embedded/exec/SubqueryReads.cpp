// Walks a bound expression's subqueries, and the views and inline views they select from, for
// a source that is the given table.
#include "SubqueryReads.h"

#include "embedded/bind/BoundQuery.h"

namespace dbupdate::embedded {

namespace {

bool queryReads(const BoundQuery& query, const TableInfo& table);

bool anyReads(const std::vector<BoundExpr>& exprs, const TableInfo& table) {
    for (const BoundExpr& expr : exprs)
        if (subqueryReads(expr, table))
            return true;
    return false;
}

bool queryReads(const BoundQuery& query, const TableInfo& table) {
    for (const Source& source : query.from.sources) {
        if (source.table && source.table->physical == table.physical)
            return true;
        if (source.view && queryReads(*source.view, table))
            return true;
    }
    for (const BoundJoin& join : query.from.joins)
        if (anyReads(join.on, table))
            return true;
    for (const BoundSelectItem& item : query.items)
        if (subqueryReads(item.expr, table))
            return true;
    for (const BoundOrderKey& key : query.orderBy)
        if (subqueryReads(key.expr, table))
            return true;
    for (const BoundSetOperation& operation : query.setOperations)
        if (queryReads(*operation.query, table))
            return true;
    return anyReads(query.from.where, table) || anyReads(query.groupBy, table) ||
           (query.having && subqueryReads(*query.having, table));
}

} // namespace

bool subqueryReads(const BoundExpr& expr, const TableInfo& table) {
    if (expr.query && queryReads(*expr.query, table))
        return true;
    return anyReads(expr.args, table);
}

} // namespace dbupdate::embedded
