// Binds a query block: FROM, the select list with `*` expanded, GROUP BY and its rule, ORDER BY
// with its positions and aliases, and the limits of ROWNUM.
#include "QueryBinder.h"

#include "FromBinder.h"
#include "embedded/catalog/CatalogObjects.h"
#include "embedded/error/EngineError.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

// A run of signs that negates nothing leaves its operand's value as it is.
const BoundExpr& withoutPlainSign(const BoundExpr& expr) {
    const BoundExpr* inner = &expr;
    while (inner->form == BoundExpr::Form::Sign && !inner->negated && !inner->readAsNumber)
        inner = &inner->args[0];
    return *inner;
}

// NVL is COALESCE of two.
BoundExpr::Form comparedForm(BoundExpr::Form form) {
    return form == BoundExpr::Form::Nvl ? BoundExpr::Form::Coalesce : form;
}

// True when both compute the same value row by row: how GROUP BY finds a select item among its
// groups. Each literal is its own binding; two literals are the same when their values are.
bool sameExpression(const BoundExpr& leftExpr, const BoundExpr& rightExpr,
                    const std::vector<Binding>& bindings) {
    const BoundExpr& left = withoutPlainSign(leftExpr);
    const BoundExpr& right = withoutPlainSign(rightExpr);
    if (comparedForm(left.form) != comparedForm(right.form) || left.kind != right.kind ||
        left.blankPadded != right.blankPadded || left.readAsNumber != right.readAsNumber ||
        (left.form == BoundExpr::Form::Literal
             ? bindings.at(left.binding) != bindings.at(right.binding)
             : left.binding != right.binding) ||
        left.column != right.column || left.sequence != right.sequence ||
        left.reference != right.reference || left.op != right.op || left.negated != right.negated ||
        left.star != right.star || left.distinct != right.distinct || left.ofDate != right.ofDate ||
        left.simple != right.simple || left.hasElse != right.hasElse ||
        left.numeric != right.numeric || left.signature != right.signature ||
        left.query != right.query || left.qualifier != right.qualifier ||
        left.castType != right.castType || left.args.size() != right.args.size())
        return false;
    for (std::size_t i = 0; i < left.args.size(); ++i)
        if (!sameExpression(left.args[i], right.args[i], bindings))
            return false;
    return true;
}

// ORDER BY 2 or ORDER BY alias: the position of a select item, else nullopt. ORA-01785 for a
// position the select list does not have.
std::optional<std::size_t> orderPosition(const Expr& expr, const Select& select,
                                         std::size_t itemCount) {
    if (expr.kind == Expr::Kind::Number &&
        expr.literal.find_first_not_of("0123456789") == std::string::npos) {
        const auto first = expr.literal.find_first_not_of('0');
        const std::string significant =
            first == std::string::npos ? "" : expr.literal.substr(first);
        // More digits than a select list could count are out of range, not a failed conversion.
        const bool countable = !significant.empty() && significant.size() <= 9;
        const std::size_t position = countable ? std::stoul(significant) : 0;
        if (position < 1 || position > itemCount)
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

// `*` or `t.*`: the columns of every source it names, in written order. ORA-00904 for a
// qualifier that names none.
void expandStar(const Identifier& qualifier, const std::vector<const Source*>& scope,
                std::vector<BoundSelectItem>& items) {
    bool matched = false;
    // A bare `*` gives the columns joined by USING or NATURAL JOIN first, once each.
    std::vector<const Source*> ordered;
    for (const Source* source : scope)
        if (source->joinedColumns && qualifier.name.empty())
            ordered.push_back(source);
    for (const Source* source : scope)
        if (!source->joinedColumns)
            ordered.push_back(source);
    for (const Source* source : ordered) {
        if (!qualifier.name.empty() && !source->answersTo(qualifier.name))
            continue;
        matched = true;
        for (const auto& column : source->columns) {
            const bool hidden = qualifier.name.empty()
                                    ? column.joinedBy != SourceColumn::JoinedBy::None
                                    : column.name.empty();
            if (!hidden && !column.name.empty())
                items.push_back(BoundSelectItem{boundColumn(column), column.name, &column, source});
        }
    }
    if (!matched)
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + qualifier.name + "\""},
                          qualifier.position);
}

// True when `expr` computes one value per group: it is a group expression, an aggregate or a
// constant, or it is made only of such parts.
bool groupValued(const BoundExpr& expr, const std::vector<BoundExpr>& groups,
                 const std::vector<Binding>& bindings) {
    if (!expr.columnOutsideAggregate)
        return true;
    if (std::any_of(groups.begin(), groups.end(),
                    [&](const BoundExpr& group) { return sameExpression(group, expr, bindings); }))
        return true;
    if (expr.form == BoundExpr::Form::Column || expr.form == BoundExpr::Form::Rownum ||
        expr.args.empty())
        return false;
    return std::all_of(expr.args.begin(), expr.args.end(),
                       [&](const BoundExpr& arg) { return groupValued(arg, groups, bindings); });
}

bool compatibleKinds(ValueKind first, ValueKind second) {
    return first == second || first == ValueKind::Unknown || second == ValueKind::Unknown;
}

// ORDER BY of a compound query: the position or the name of a column of its first block.
std::size_t compoundOrderPosition(const Expr& expr, const Select& select,
                                  const std::vector<BoundSelectItem>& items) {
    if (auto position = orderPosition(expr, select, items.size()))
        return *position;
    if (expr.kind == Expr::Kind::Column) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (expr.names.size() == 1 && items[i].heading == expr.names[0].name)
                return i + 1;
        std::string name;
        for (const auto& part : expr.names)
            name += (name.empty() ? "\"" : ".\"") + part.name + "\"";
        throw EngineError(ErrorKind::InvalidIdentifier, {name}, expr.begin);
    }
    throw EngineError(ErrorKind::NotSelectedExpression, {}, expr.begin);
}

} // namespace

BoundQuery bindQuery(BindContext& context, const Select& select, std::vector<Binding>& bindings,
                     bool sequencesAllowed, const OuterScopes& outer) {
    BoundQuery query;
    query.distinct = select.distinct;
    query.from = bindFrom(context, select, bindings, outer);
    const std::vector<const Source*> scope = query.from.scope();
    ExpressionBinder binder(context, scope, bindings, outer);
    ExpressionRules itemRules;
    // Oracle draws no sequence value in a query that removes, groups, sorts or combines rows.
    itemRules.sequencesAllowed = sequencesAllowed && !select.distinct && select.groupBy.empty() &&
                                 select.orderBy.empty() && select.setOperations.empty();
    itemRules.aggregatesAllowed = true;
    itemRules.longAllowed = true;
    itemRules.rownumAllowed = true;

    const ExpressionRules groupRules;
    for (const auto& expr : select.groupBy)
        query.groupBy.push_back(binder.bind(*expr, groupRules));

    // An expression over the group keys is one value per group, as the keys are.
    const auto isGroupedBy = [&](const BoundExpr& expr) {
        return !query.groupBy.empty() && groupValued(expr, query.groupBy, bindings);
    };
    bool anyAggregate = false;
    bool anyLoose = false; // a column outside aggregates and GROUP BY; every column of a `*`
    for (const auto& item : select.items) {
        if (item.star) {
            const std::size_t before = query.items.size();
            expandStar(*item.star, scope, query.items);
            anyLoose |= query.items.size() > before;
            continue;
        }
        BoundSelectItem bound;
        bound.expr = binder.bind(*item.expr, itemRules);
        anyAggregate |= bound.expr.aggregate;
        anyLoose |= bound.expr.columnOutsideAggregate && !isGroupedBy(bound.expr);
        if (bound.expr.form == BoundExpr::Form::Column && item.expr->kind == Expr::Kind::Column) {
            bound.column = bound.expr.column;
            bound.source = resolveColumn(scope, item.expr->names).source;
        }
        bound.aliased = item.alias.has_value();
        bound.heading = item.alias     ? item.alias->name
                        : bound.column ? bound.column->name
                                       : item.heading;
        query.items.push_back(std::move(bound));
    }
    if (query.items.size() > maxColumns)
        throw EngineError(ErrorKind::TooManyColumns);
    if (select.having) {
        ExpressionRules havingRules;
        havingRules.aggregatesAllowed = true;
        query.having = binder.bind(*select.having, havingRules);
        anyAggregate |= query.having->aggregate;
        if (!groupValued(*query.having, query.groupBy, bindings))
            throw EngineError(query.groupBy.empty() ? ErrorKind::NotSingleGroup
                                                    : ErrorKind::NotGroupByExpression);
    }
    if ((anyAggregate || !query.groupBy.empty()) && anyLoose)
        throw EngineError(query.groupBy.empty() ? ErrorKind::NotSingleGroup
                                                : ErrorKind::NotGroupByExpression);
    query.aggregated = anyAggregate || !query.groupBy.empty();

    // ROWNUM counts rows before DISTINCT, grouping and sorting: the rows of one table are
    // limited first, those of a join only where nothing comes after.
    if (query.from.rowLimit && query.from.joins.size() > 1 &&
        (select.distinct || query.aggregated || !select.orderBy.empty() ||
         !select.setOperations.empty()))
        throw EngineError(ErrorKind::Unimplemented);

    for (const auto& operation : select.setOperations) {
        auto block = std::make_shared<BoundQuery>(
            bindQuery(context, *operation.query, bindings, false, outer));
        if (block->items.size() != query.items.size())
            throw EngineError(ErrorKind::SetColumnCount, {}, operation.position);
        for (std::size_t i = 0; i < block->items.size(); ++i) {
            BoundExpr& first = query.items[i].expr;
            const ValueKind kind = block->items[i].expr.kind;
            if (!compatibleKinds(first.kind, kind))
                throw EngineError(ErrorKind::SetColumnType, {}, operation.position);
            if (first.kind == ValueKind::Unknown)
                first.kind = kind;
        }
        query.setOperations.push_back(BoundSetOperation{operation.type, std::move(block)});
    }
    if (!select.setOperations.empty()) {
        for (const auto& order : select.orderBy) {
            BoundOrderKey key;
            key.descending = order.descending;
            key.nullsFirst = order.nullsFirst;
            key.position = compoundOrderPosition(*order.expr, select, query.items);
            query.orderBy.push_back(std::move(key));
        }
        return query;
    }

    const bool aggregatedBeforeOrder = query.aggregated;
    ExpressionRules orderRules = itemRules;
    orderRules.sequencesAllowed = false;
    for (const auto& order : select.orderBy) {
        BoundOrderKey key;
        key.descending = order.descending;
        key.nullsFirst = order.nullsFirst;
        key.position = orderPosition(*order.expr, select, query.items.size());
        if (!key.position) {
            key.expr = binder.bind(*order.expr, orderRules);
            anyAggregate |= key.expr.aggregate;
            anyLoose |= key.expr.columnOutsideAggregate && !isGroupedBy(key.expr);
        }
        query.orderBy.push_back(std::move(key));
    }
    // Sort keys obey the GROUP BY rule as the select list does: ORDER BY COUNT(*) makes a
    // query an aggregate one.
    if ((anyAggregate || !query.groupBy.empty()) && anyLoose)
        throw EngineError(query.groupBy.empty() ? ErrorKind::NotSingleGroup
                                                : ErrorKind::NotGroupByExpression);
    query.aggregatedInOrderOnly = anyAggregate && !aggregatedBeforeOrder;
    query.aggregated = anyAggregate || !query.groupBy.empty();
    return query;
}

} // namespace dbupdate::embedded
