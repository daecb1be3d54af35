// Deep copies of expression and query trees.
#include "SyntaxCopy.h"

namespace dbupdate::embedded {

ExprPtr copyExpr(const Expr& expr) {
    auto copy = std::make_unique<Expr>();
    copy->kind = expr.kind;
    copy->literal = expr.literal;
    copy->op = expr.op;
    copy->functionName = expr.functionName;
    copy->pseudocolumn = expr.pseudocolumn;
    copy->sequenceValue = expr.sequenceValue;
    copy->national = expr.national;
    copy->star = expr.star;
    copy->negated = expr.negated;
    copy->distinct = expr.distinct;
    copy->outerJoin = expr.outerJoin;
    copy->simple = expr.simple;
    copy->hasElse = expr.hasElse;
    copy->names = expr.names;
    for (const auto& arg : expr.args)
        copy->args.push_back(copyExpr(arg));
    if (expr.subquery)
        copy->subquery = copySelect(*expr.subquery);
    copy->castType = expr.castType;
    copy->begin = expr.begin;
    copy->end = expr.end;
    return copy;
}

ExprPtr copyExpr(const ExprPtr& expr) {
    return expr ? copyExpr(*expr) : nullptr;
}

std::unique_ptr<Select> copySelect(const Select& select) {
    auto copy = std::make_unique<Select>();
    copy->distinct = select.distinct;
    for (const auto& item : select.items)
        copy->items.push_back(SelectItem{copyExpr(item.expr), item.star, item.alias, item.heading});
    copy->from = select.from;
    for (const auto& join : select.joins)
        copy->joins.push_back(Join{join.type, join.table, copyExpr(join.on), join.usingColumns,
                                   join.natural, join.position});
    copy->where = copyExpr(select.where);
    for (const auto& key : select.groupBy)
        copy->groupBy.push_back(copyExpr(key));
    copy->having = copyExpr(select.having);
    for (const auto& operation : select.setOperations)
        copy->setOperations.push_back(
            SetOperation{operation.type, copySelect(*operation.query), operation.position});
    for (const auto& key : select.orderBy)
        copy->orderBy.push_back(OrderItem{copyExpr(key.expr), key.descending, key.nullsFirst});
    return copy;
}

} // namespace dbupdate::embedded
