// Binds MERGE as the UPDATE, INSERT and DELETE it stands for, each built from its clauses and
// bound by the binders of those statements (so values are converted, keys checked and row
// triggers fired as for them), with the conditions that check and mark the matched rows. A
// MERGE into a view is that MERGE into the view's table.
#include "Binders.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/bind/FromBinder.h"
#include "embedded/bind/ViewChanges.h"
#include "embedded/bind/ViewSource.h"
#include "embedded/error/EngineError.h"
#include "embedded/parse/SyntaxCopy.h"

#include <set>

namespace dbupdate::embedded {

namespace {

ExprPtr makeExpr(Expr::Kind kind, std::size_t position) {
    auto expr = std::make_unique<Expr>();
    expr->kind = kind;
    expr->begin = position;
    expr->end = position;
    return expr;
}

ExprPtr both(ExprPtr left, ExprPtr right) {
    if (!right)
        return left;
    auto expr = makeExpr(Expr::Kind::Binary, left->begin);
    expr->op = "AND";
    expr->args.push_back(std::move(left));
    expr->args.push_back(std::move(right));
    return expr;
}

ExprPtr one(std::size_t position) {
    auto expr = makeExpr(Expr::Kind::Number, position);
    expr->literal = "1";
    return expr;
}

// SELECT item FROM source WHERE ON [AND condition]: the source rows that match the target row
// in scope.
std::unique_ptr<Select> matchingRows(const Merge& merge, ExprPtr item, const Expr* condition) {
    auto select = std::make_unique<Select>();
    select->items.push_back(SelectItem{std::move(item), {}, {}, {}});
    select->from = merge.source;
    select->where = both(copyExpr(*merge.on), condition ? copyExpr(*condition) : nullptr);
    return select;
}

ExprPtr existsMatch(const Merge& merge, const Expr* condition) {
    auto exists = makeExpr(Expr::Kind::Exists, merge.on->begin);
    exists->subquery = matchingRows(merge, one(merge.on->begin), condition);
    return exists;
}

// (SELECT COUNT(*) FROM source WHERE ON AND update's WHERE) > 1
ExprPtr severalMatches(const Merge& merge) {
    auto count = makeExpr(Expr::Kind::Function, merge.on->begin);
    count->functionName = "COUNT";
    count->star = true;
    auto matches = makeExpr(Expr::Kind::Subquery, merge.on->begin);
    matches->subquery = matchingRows(merge, std::move(count), merge.matched->where.get());
    auto several = makeExpr(Expr::Kind::Binary, merge.on->begin);
    several->op = ">";
    several->args.push_back(std::move(matches));
    several->args.push_back(one(merge.on->begin));
    return several;
}

// The target's columns that ON names.
void collectTargetColumns(const Expr& expr, const Source& target, std::set<std::string>& columns) {
    if (expr.kind == Expr::Kind::Column) {
        const auto& names = expr.names;
        const bool qualified = names.size() >= 2;
        if ((qualified && target.answersTo(names[names.size() - 2].name)) ||
            (!qualified && target.find(names.back().name)))
            columns.insert(names.back().name);
    }
    for (const auto& arg : expr.args)
        collectTargetColumns(*arg, target, columns);
}

void checkOnColumnsKept(const Merge& merge, const Source& target, const std::string& qualifier) {
    std::set<std::string> onColumns;
    collectTargetColumns(*merge.on, target, onColumns);
    for (const auto& assignment : merge.matched->assignments)
        if (onColumns.count(assignment.column.name))
            throw EngineError(ErrorKind::OnColumnUpdated,
                              {"\"" + qualifier + "\".\"" + assignment.column.name + "\""},
                              assignment.column.position);
}

// True when `expr` may read a column of the source: one not qualified by the target or not
// the target's, or any in a subquery.
bool readsSource(const Expr& expr, const Source& target) {
    if (expr.subquery)
        return true;
    if (expr.kind == Expr::Kind::Column) {
        const auto& names = expr.names;
        if (names.size() >= 2 ? !target.answersTo(names[names.size() - 2].name)
                              : !target.find(names.back().name))
            return true;
    }
    for (const auto& arg : expr.args)
        if (readsSource(*arg, target))
            return true;
    return false;
}

std::unique_ptr<Update> matchedUpdate(const Merge& merge, const Source& target) {
    auto update = std::make_unique<Update>();
    update->table = merge.target;
    for (const auto& written : merge.matched->assignments) {
        Assignment assignment;
        assignment.column = written.column;
        if (written.value && !readsSource(*written.value, target)) {
            // A value of the target row alone, which may draw a sequence number.
            assignment.value = copyExpr(*written.value);
        } else if (written.value) {
            // The value of the one source row that matches.
            assignment.value = makeExpr(Expr::Kind::Subquery, written.value->begin);
            assignment.value->subquery =
                matchingRows(merge, copyExpr(*written.value), merge.matched->where.get());
        }
        update->assignments.push_back(std::move(assignment));
    }
    update->where = existsMatch(merge, merge.matched->where.get());
    return update;
}

// INSERT INTO target (columns) SELECT values FROM source WHERE NOT EXISTS (a matching target
// row) [AND the insert's WHERE].
std::unique_ptr<Insert> notMatchedInsert(const Merge& merge, const TableInfo& table) {
    const MergeInsert& written = *merge.notMatched;
    auto insert = std::make_unique<Insert>();
    insert->table = merge.target;
    auto select = std::make_unique<Select>();
    select->from = merge.source;
    // A DEFAULT value is its column left out.
    bool defaults = false;
    for (const auto& value : written.values)
        defaults = defaults || !value;
    std::vector<Identifier> columns = written.columns;
    if (defaults && columns.empty())
        for (const auto& column : table.columns)
            columns.push_back(Identifier{column.name, true, 0});
    if (defaults && columns.size() != written.values.size())
        throw EngineError(columns.size() < written.values.size() ? ErrorKind::TooManyValues
                                                                 : ErrorKind::NotEnoughValues);
    for (std::size_t i = 0; i < written.values.size(); ++i) {
        if (!written.values[i])
            continue;
        if (defaults)
            insert->columns.push_back(columns[i]);
        select->items.push_back(SelectItem{copyExpr(*written.values[i]), {}, {}, {}});
    }
    if (!defaults)
        insert->columns = columns;
    auto matched = makeExpr(Expr::Kind::Exists, merge.on->begin);
    matched->subquery = std::make_unique<Select>();
    matched->subquery->items.push_back(SelectItem{one(merge.on->begin), {}, {}, {}});
    matched->subquery->from = merge.target;
    matched->subquery->where = copyExpr(*merge.on);
    auto unmatched = makeExpr(Expr::Kind::Unary, merge.on->begin);
    unmatched->op = "NOT";
    unmatched->args.push_back(std::move(matched));
    select->where = both(std::move(unmatched), copyExpr(written.where));
    insert->select = std::move(select);
    return insert;
}

// Every clause of MERGE sees the target and the source joined, so a bare name both have is
// ORA-00918; a subquery's own tables come first for the names inside it.
void checkUnambiguous(const Expr& expr, const Source& target, const Source& source) {
    if (expr.kind == Expr::Kind::Column && expr.names.size() == 1) {
        const Identifier& name = expr.names.front();
        if (target.find(name.name) && source.find(name.name))
            throw EngineError(ErrorKind::AmbiguousColumn, {}, name.position);
    }
    for (const auto& arg : expr.args)
        checkUnambiguous(*arg, target, source);
}

void checkNamesUnambiguous(BindContext& context, const Merge& merge, const Source& target) {
    Select sourceRows;
    sourceRows.from = merge.source;
    std::vector<Binding> unused;
    const BoundFrom from = bindFrom(context, sourceRows, unused, {});
    const Source& source = from.sources.front();
    auto check = [&](const ExprPtr& expr) {
        if (expr)
            checkUnambiguous(*expr, target, source);
    };
    check(merge.on);
    if (merge.matched) {
        for (const auto& assignment : merge.matched->assignments)
            check(assignment.value);
        check(merge.matched->where);
        check(merge.matched->deleteWhere);
    }
    if (merge.notMatched) {
        for (const auto& value : merge.notMatched->values)
            check(value);
        check(merge.notMatched->where);
    }
}

// A MERGE into a view: its names checked over the view's columns, before it is written as a
// MERGE into the view's table.
void checkNamesThroughView(BindContext& context, const Merge& merge) {
    const ObjectName& name = merge.target.table;
    const auto view = context.catalog.findView(context.owner(name), name.name.name);
    std::vector<Binding> unused;
    const Source target = viewSource(context, merge.target, *view, unused);
    checkNamesUnambiguous(context, merge, target);
    if (merge.matched)
        checkOnColumnsKept(merge, target, target.alias.value_or(view->name));
}

ViewChecks copyChecks(const ViewChecks& checks) {
    if (!checks)
        return std::nullopt;
    std::vector<ExprPtr> copies;
    for (const auto& check : *checks)
        copies.push_back(copyExpr(*check));
    return copies;
}

BoundMerge bindMergeInto(BindContext& context, const Merge& merge, bool namesChecked) {
    if (auto bound = bindThroughView(mergeThroughView(context, merge), [&](const Merge& rewritten) {
            if (!namesChecked)
                checkNamesThroughView(context, merge);
            return bindMergeInto(context, rewritten, true);
        }))
        return std::move(*bound);
    BoundMerge bound;
    bound.syntax = &merge;
    bound.target = bindTarget(context, merge.target);
    const Source& target = *bound.target.source;
    ExpressionBinder binder(context, {&target}, bound.bindings);
    if (!namesChecked)
        checkNamesUnambiguous(context, merge, target);
    if (merge.matched) {
        if (!namesChecked)
            checkOnColumnsKept(merge, target, target.alias.value_or(bound.target.table->name));
        bound.severalMatches = binder.bind(*severalMatches(merge), ExpressionRules{});
        bound.updateSyntax = matchedUpdate(merge, target);
        bound.updateSyntax->viewChecks = copyChecks(merge.viewChecks);
        bound.update = bindUpdate(context, *bound.updateSyntax);
        if (merge.matched->deleteWhere) {
            bound.updated =
                binder.bind(*existsMatch(merge, merge.matched->where.get()), ExpressionRules{});
            bound.deleted = binder.bind(*existsMatch(merge, merge.matched->deleteWhere.get()),
                                        ExpressionRules{});
        }
    }
    if (merge.notMatched) {
        bound.insertSyntax = notMatchedInsert(merge, *bound.target.table);
        bound.insertSyntax->viewChecks = copyChecks(merge.viewChecks);
        bound.insert = bindInsert(context, *bound.insertSyntax);
    }
    return bound;
}

} // namespace

BoundMerge bindMerge(BindContext& context, const Merge& merge) {
    return bindMergeInto(context, merge, false);
}

} // namespace dbupdate::embedded
