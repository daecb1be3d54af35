// The FROM list and WHERE clause of a query block: tables resolved, Oracle's (+) outer joins
// placed after the tables they join to, ROWNUM conditions taken as a row limit.
#include "FromBinder.h"

#include "QueryBinder.h"
#include "ViewSource.h"
#include "embedded/error/EngineError.h"
#include "embedded/types/Decimal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace dbupdate::embedded {

void splitConjuncts(const Expr& expr, std::vector<const Expr*>& conjuncts) {
    if (expr.kind == Expr::Kind::Binary && expr.op == "AND") {
        splitConjuncts(*expr.args[0], conjuncts);
        splitConjuncts(*expr.args[1], conjuncts);
        return;
    }
    conjuncts.push_back(&expr);
}

namespace {

// Calls `visit` for every column reference outside subqueries.
void forEachColumn(const Expr& expr, const std::function<void(const Expr&)>& visit) {
    if (expr.kind == Expr::Kind::Column)
        visit(expr);
    for (const auto& arg : expr.args)
        forEachColumn(*arg, visit);
}

bool hasOuterMark(const Expr& expr) {
    bool found = false;
    forEachColumn(expr, [&](const Expr& column) { found |= column.outerJoin; });
    return found;
}

// (+) may not sit under OR or IN.
void checkOuterMarkPlacement(const Expr& expr) {
    const bool disjunction = (expr.kind == Expr::Kind::Binary && expr.op == "OR") ||
                             (expr.kind == Expr::Kind::Function && expr.functionName == "IN");
    if (disjunction && hasOuterMark(expr))
        throw EngineError(ErrorKind::OuterJoinInOr, {}, expr.begin);
    for (const auto& arg : expr.args)
        checkOuterMarkPlacement(*arg);
}

} // namespace

bool isRownum(const Expr& expr) {
    return expr.kind == Expr::Kind::Pseudo && expr.pseudocolumn == "ROWNUM";
}

// ROWNUM < n, <= n, = n, > n, >= n (either way round) as the number of rows it lets
// through: nullopt for all of them. Oracle numbers a row only once it passes, so ROWNUM = 2
// and ROWNUM > 1 let none through.
std::optional<std::optional<long long>> rownumLimit(const Expr& expr) {
    if (expr.kind != Expr::Kind::Binary || expr.args.size() != 2)
        return std::nullopt;
    std::string op = expr.op;
    const Expr* number = expr.args[1].get();
    if (isRownum(*expr.args[1]) && expr.args[0]->kind == Expr::Kind::Number) {
        number = expr.args[0].get();
        static const std::pair<const char*, const char*> flipped[] = {
            {"<", ">"}, {">", "<"}, {"<=", ">="}, {">=", "<="}};
        for (const auto& [from, to] : flipped)
            if (op == from) {
                op = to;
                break;
            }
    } else if (!isRownum(*expr.args[0]) || number->kind != Expr::Kind::Number) {
        return std::nullopt;
    }
    const auto parsed = Decimal::parse(number->literal);
    if (!parsed)
        return std::nullopt;
    const double value = parsed->toDouble();
    auto rows = [](double count) -> std::optional<long long> {
        return static_cast<long long>(std::max(0.0, std::min(count, 9e18)));
    };
    if (op == "<")
        return rows(std::ceil(value) - 1);
    if (op == "<=")
        return rows(std::floor(value));
    if (op == "=")
        return rows(value == 1 ? 1 : 0);
    if (op == ">")
        return value < 1 ? std::optional<long long>{} : rows(0);
    if (op == ">=")
        return value <= 1 ? std::optional<long long>{} : rows(0);
    return std::nullopt;
}

namespace {

// True when the condition holds ROWNUM or a (+) mark anywhere outside subqueries.
bool needsAnalysis(const Expr& expr) {
    if ((expr.kind == Expr::Kind::Column && expr.outerJoin) || isRownum(expr))
        return true;
    for (const auto& arg : expr.args)
        if (needsAnalysis(*arg))
            return true;
    return false;
}

struct OuterCondition {
    const Expr* condition = nullptr;
    const Source* outer = nullptr;  // the table marked (+)
    std::set<const Source*> others; // the tables it is joined to
};

OuterCondition analyseOuterCondition(const std::vector<const Source*>& scope, const Expr& expr) {
    OuterCondition result;
    result.condition = &expr;
    forEachColumn(expr, [&](const Expr& column) {
        const Source* source = resolveColumn(scope, column.names).source;
        if (!source)
            return;
        if (!column.outerJoin) {
            result.others.insert(source);
        } else if (result.outer && result.outer != source) {
            throw EngineError(ErrorKind::OuterJoinOneTable, {}, column.begin);
        } else {
            result.outer = source;
        }
    });
    result.others.erase(result.outer);
    return result;
}

// An inline view's columns are its select list's, by heading; each keeps the kind, and a bare
// column its type, of what it selects.
Source inlineViewSource(BindContext& context, const TableReference& reference,
                        std::vector<Binding>& bindings) {
    Source source;
    if (reference.alias)
        source.alias = reference.alias->name;
    auto query =
        std::make_shared<BoundQuery>(bindQuery(context, *reference.inlineView, bindings, false));
    for (std::size_t i = 0; i < query->items.size(); ++i)
        source.columns.push_back(selectedColumn(*query, i, query->items[i].heading));
    source.view = std::move(query);
    return source;
}

// The visible column `name` of the sources joined before `right`: a joined column first.
// ORA-00918 when two tables have it, ORA-00904 when none does.
const SourceColumn* leftColumn(const BoundFrom& from, const Source* merged, std::size_t right,
                               const Identifier& name) {
    if (merged)
        if (const SourceColumn* joined = merged->find(name.name))
            return joined;
    const SourceColumn* found = nullptr;
    for (std::size_t i = 0; i < right; ++i) {
        const SourceColumn* column = from.sources[i].find(name.name);
        if (!column || column->joinedBy != SourceColumn::JoinedBy::None)
            continue;
        if (found)
            throw EngineError(ErrorKind::AmbiguousColumn, {}, name.position);
        found = column;
    }
    if (!found)
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + name.name + "\""}, name.position);
    return found;
}

// JOIN … USING and NATURAL JOIN: each column they join becomes one column of a source of its
// own (of the left table, of the right one for RIGHT JOIN, of either for FULL JOIN), the two
// it joins are hidden from unqualified names, and their equality joins the tables.
std::vector<std::vector<BoundExpr>> bindJoinedColumns(BoundFrom& from, const Select& select) {
    std::vector<std::vector<BoundExpr>> conditions(select.joins.size());
    Source* merged = nullptr;
    for (std::size_t i = 0; i < select.joins.size(); ++i) {
        const Join& join = select.joins[i];
        if (!join.natural && join.usingColumns.empty())
            continue;
        if (!merged) {
            // One column for each name joined: the conditions point at them, so they must
            // never move.
            std::size_t columns = 0;
            for (std::size_t j = i; j < select.joins.size(); ++j)
                columns += select.joins[j].usingColumns.size() +
                           (select.joins[j].natural ? from.sources[j + 1].columns.size() : 0);
            merged = &from.sources.emplace_back();
            merged->joinedColumns = true;
            merged->columns.reserve(columns);
        }
        Source& right = from.sources[i + 1];
        std::vector<Identifier> names = join.usingColumns;
        if (join.natural)
            for (const auto& column : right.columns) {
                Identifier name{column.name, true, join.position};
                try {
                    leftColumn(from, merged, i + 1, name);
                    names.push_back(name);
                } catch (const EngineError&) {
                    // Only the names both sides have one of are joined.
                }
            }
        const auto joinedBy =
            join.natural ? SourceColumn::JoinedBy::Natural : SourceColumn::JoinedBy::Using;
        for (const auto& name : names) {
            const SourceColumn* left = leftColumn(from, merged, i + 1, name);
            SourceColumn* rightColumn = nullptr;
            for (auto& column : right.columns)
                if (column.name == name.name)
                    rightColumn = &column;
            if (!rightColumn)
                throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + name.name + "\""},
                                  name.position);
            BoundExpr equal;
            equal.form = BoundExpr::Form::Comparison;
            equal.op = "=";
            equal.args.push_back(boundColumn(*left));
            equal.args.push_back(boundColumn(*rightColumn));
            conditions[i].push_back(std::move(equal));

            SourceColumn joined = *left;
            joined.sql = join.type == Join::Type::Right ? rightColumn->sql
                         : join.type == Join::Type::Full
                             ? "coalesce(" + left->sql + ", " + rightColumn->sql + ")"
                             : left->sql;
            joined.joinedBy = SourceColumn::JoinedBy::None;
            for (auto& earlier : merged->columns)
                if (&earlier == left)
                    earlier.name.clear(); // joined again: the new column takes its name
            for (std::size_t s = 0; s <= i; ++s)
                for (auto& column : from.sources[s].columns)
                    if (&column == left)
                        column.joinedBy = joinedBy;
            rightColumn->joinedBy = joinedBy;
            merged->columns.push_back(std::move(joined));
        }
    }
    return conditions;
}

bool hasAggregate(const Expr& expr) {
    if (expr.kind == Expr::Kind::Function && isAggregateName(expr.functionName))
        return true;
    return std::any_of(expr.args.begin(), expr.args.end(),
                       [](const ExprPtr& arg) { return hasAggregate(*arg); });
}

// True when the block makes its rows distinct, groups, sorts or combines them: ROWNUM has
// numbered the rows of the FROM list before any of that.
bool rowsChangeAfterRownum(const Select& select) {
    return select.distinct || !select.groupBy.empty() || select.having || !select.orderBy.empty() ||
           !select.setOperations.empty() ||
           std::any_of(select.items.begin(), select.items.end(), [](const SelectItem& item) {
               return item.expr && hasAggregate(*item.expr);
           });
}

// The joined rows ROWNUM lets through, taken first as one inline view: every column of every
// source becomes a column of it, and the block's later clauses see the sources' names over
// those columns.
BoundFrom limitedJoin(BoundFrom joined, const std::string& sqlName) {
    auto rows = std::make_shared<BoundQuery>();
    rows->from = std::move(joined);
    BoundFrom from;
    from.sources.reserve(rows->from.sources.size() + 1);
    Source limited;
    limited.sqlName = sqlName;
    for (const Source& inner : rows->from.sources) {
        Source& outer = from.sources.emplace_back(inner);
        for (std::size_t i = 0; i < inner.columns.size(); ++i) {
            outer.columns[i].sql = sqlName + ".c" + std::to_string(rows->items.size() + 1);
            rows->items.push_back(BoundSelectItem{boundColumn(inner.columns[i]), {}, nullptr});
        }
    }
    limited.view = std::move(rows);
    from.sources.push_back(std::move(limited));
    from.joins.push_back(BoundJoin{&from.sources.back(), Join::Type::Cross, {}});
    return from;
}

Source fromSource(BindContext& context, const TableReference& reference,
                  std::vector<Binding>& bindings) {
    if (reference.inlineView)
        return inlineViewSource(context, reference, bindings);
    const std::string owner = context.owner(reference.table);
    if (!context.catalog.findTable(owner, reference.table.name.name))
        if (auto view = context.catalog.findView(owner, reference.table.name.name))
            return viewSource(context, reference, *view, bindings);
    return resolveSource(context, reference);
}

} // namespace

std::vector<const Source*> BoundFrom::scope() const {
    std::vector<const Source*> scope;
    for (const auto& source : sources)
        scope.push_back(&source);
    return scope;
}

BoundFrom bindFrom(BindContext& context, const Select& select, std::vector<Binding>& bindings,
                   const OuterScopes& outer) {
    BoundFrom from;
    // One more for the columns of JOIN … USING and NATURAL JOIN.
    from.sources.reserve(select.joins.size() + 2);
    from.sources.push_back(fromSource(context, select.from, bindings));
    for (const auto& join : select.joins)
        from.sources.push_back(fromSource(context, join.table, bindings));
    const bool joined = from.sources.size() > 1;
    const std::string prefix =
        outer.empty() ? "ora_j" : "ora_j" + std::to_string(outer.size()) + "_";
    for (std::size_t i = 0; i < from.sources.size(); ++i)
        qualifySource(from.sources[i], prefix + std::to_string(i + 1));
    const std::vector<std::vector<BoundExpr>> joinedColumns = bindJoinedColumns(from, select);
    const Source* merged = from.sources.back().joinedColumns ? &from.sources.back() : nullptr;
    const std::vector<const Source*> scope = from.scope();
    ExpressionRules whereRules;
    if (!joined && (!select.where || !needsAnalysis(*select.where))) {
        // The common case: one table and a plain condition, taken as it stands.
        from.joins.push_back(BoundJoin{&from.sources[0], Join::Type::Cross, {}});
        if (select.where)
            from.where.push_back(
                ExpressionBinder(context, scope, bindings, outer).bind(*select.where, whereRules));
        return from;
    }

    std::vector<const Expr*> conjuncts;
    if (select.where)
        splitConjuncts(*select.where, conjuncts);
    std::vector<const Expr*> plain;
    std::vector<OuterCondition> outerConditions;
    for (const Expr* conjunct : conjuncts) {
        if (auto limit = rownumLimit(*conjunct)) {
            if (*limit)
                from.rowLimit = std::min(from.rowLimit.value_or(**limit), **limit);
            continue;
        }
        checkOuterMarkPlacement(*conjunct);
        if (hasOuterMark(*conjunct))
            outerConditions.push_back(analyseOuterCondition(scope, *conjunct));
        else
            plain.push_back(conjunct);
    }
    const bool limitFirst = joined && from.rowLimit && rowsChangeAfterRownum(select);
    const bool ansiJoins =
        std::any_of(select.joins.begin(), select.joins.end(), [](const Join& join) {
            return join.on != nullptr || join.natural || !join.usingColumns.empty();
        });
    if (!outerConditions.empty() && ansiJoins)
        throw EngineError(ErrorKind::OuterJoinWithAnsiJoin, {},
                          outerConditions.front().condition->begin);

    ExpressionBinder binder(context, scope, bindings, outer);
    if (select.where && plain.size() == conjuncts.size()) {
        // Nothing was taken out: the condition keeps its written shape.
        from.where.push_back(binder.bind(*select.where, whereRules));
    } else {
        for (const Expr* conjunct : plain)
            from.where.push_back(binder.bind(*conjunct, whereRules));
    }

    if (outerConditions.empty()) {
        from.joins.push_back(BoundJoin{&from.sources[0], Join::Type::Cross, {}});
        for (std::size_t i = 0; i < select.joins.size(); ++i) {
            const Join& join = select.joins[i];
            BoundJoin bound{&from.sources[i + 1], join.type, joinedColumns[i]};
            if (join.on) {
                // ON sees the tables joined so far.
                std::vector<const Source*> joinedSoFar(scope.begin(), scope.begin() + i + 2);
                if (merged)
                    joinedSoFar.push_back(merged);
                bound.on.push_back(ExpressionBinder(context, joinedSoFar, bindings, outer)
                                       .bind(*join.on, whereRules));
            }
            from.joins.push_back(std::move(bound));
        }
        return limitFirst ? limitedJoin(std::move(from), prefix + "0") : std::move(from);
    }

    // Oracle's (+): each marked table becomes a LEFT JOIN after the tables it joins to.
    std::vector<const Source*> waiting;
    for (const Source* source : scope) {
        const bool isOuter =
            std::any_of(outerConditions.begin(), outerConditions.end(),
                        [&](const OuterCondition& c) { return c.outer == source; });
        if (isOuter)
            waiting.push_back(source);
        else
            from.joins.push_back(BoundJoin{source, Join::Type::Cross, {}});
    }
    auto isPlaced = [&](const Source* source) {
        return std::any_of(from.joins.begin(), from.joins.end(),
                           [&](const BoundJoin& join) { return join.source == source; });
    };
    ExpressionRules onRules;
    onRules.outerJoinMarksAllowed = true;
    while (!waiting.empty()) {
        auto ready = std::find_if(waiting.begin(), waiting.end(), [&](const Source* source) {
            for (const auto& condition : outerConditions)
                if (condition.outer == source)
                    for (const Source* other : condition.others)
                        if (!isPlaced(other))
                            return false;
            return true;
        });
        if (ready == waiting.end())
            throw EngineError(ErrorKind::OuterJoinBothWays);
        BoundJoin bound{*ready, Join::Type::Left, {}};
        for (const auto& condition : outerConditions)
            if (condition.outer == *ready)
                bound.on.push_back(binder.bind(*condition.condition, onRules));
        from.joins.push_back(std::move(bound));
        waiting.erase(ready);
    }
    return limitFirst ? limitedJoin(std::move(from), prefix + "0") : std::move(from);
}

} // namespace dbupdate::embedded
