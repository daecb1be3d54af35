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
        left.subquerySql != right.subquerySql || left.args.size() != right.args.size())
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
    for (const Source* source : scope) {
        if (!qualifier.name.empty() && !source->answersTo(qualifier.name))
            continue;
        matched = true;
        for (const auto& column : source->columns)
            items.push_back(BoundSelectItem{boundColumn(column), column.name, &column, source});
    }
    if (!matched)
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + qualifier.name + "\""},
                          qualifier.position);
}

} // namespace

BoundQuery bindQuery(ExecutionContext& context, const Select& select,
                     std::vector<Binding>& bindings, bool sequencesAllowed,
                     const SubqueryPlanner& planSubquery) {
    BoundQuery query;
    query.distinct = select.distinct;
    query.from = bindFrom(context, select, bindings, planSubquery);
    const std::vector<const Source*> scope = query.from.scope();
    ExpressionBinder binder(context, scope, bindings, planSubquery);
    ExpressionRules itemRules;
    itemRules.sequencesAllowed = sequencesAllowed;
    itemRules.aggregatesAllowed = true;
    itemRules.longAllowed = true;
    itemRules.rownumAllowed = true;

    const ExpressionRules groupRules;
    for (const auto& expr : select.groupBy)
        query.groupBy.push_back(binder.bind(*expr, groupRules));

    const auto isGroupedBy = [&](const BoundExpr& expr) {
        return std::any_of(query.groupBy.begin(), query.groupBy.end(), [&](const BoundExpr& group) {
            return sameExpression(group, expr, bindings);
        });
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
        if (bound.expr.form == BoundExpr::Form::Column) {
            bound.column = bound.expr.column;
            bound.source = resolveColumn(scope, item.expr->names).source;
        }
        bound.heading = item.alias     ? item.alias->name
                        : bound.column ? bound.column->name
                                       : item.heading;
        query.items.push_back(std::move(bound));
    }
    if (query.items.size() > maxColumns)
        throw EngineError(ErrorKind::TooManyColumns);

    // ROWNUM counts rows before DISTINCT, grouping and sorting; a LIMIT would count after.
    if (query.from.rowLimit &&
        (select.distinct || anyAggregate || !query.groupBy.empty() || !select.orderBy.empty()))
        throw EngineError(ErrorKind::Unimplemented);

    ExpressionRules orderRules = itemRules;
    orderRules.sequencesAllowed = false;
    for (const auto& order : select.orderBy) {
        BoundOrderKey key;
        key.descending = order.descending;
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
    return query;
}

} // namespace dbupdate::embedded
