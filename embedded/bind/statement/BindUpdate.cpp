// Binds UPDATE … SET column = expression | (column, …) = (subquery) … [WHERE]: each column
// assigned once, and the ROWNUM comparisons among the AND-ed conditions taken for a limit on
// the rows updated.
#include "Binders.h"
#include "embedded/bind/ColumnList.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/bind/FromBinder.h"
#include "embedded/bind/RowTriggerBinder.h"
#include "embedded/bind/StoredTexts.h"
#include "embedded/bind/ViewChanges.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

// The SET list and WHERE, as the statement writes them.
void bindClauses(BindContext& context, const Update& update, BoundUpdate& bound) {
    const TableInfo& table = *bound.target.table;
    ExpressionBinder binder(context, {bound.target.source.get()}, bound.bindings);
    if (update.viewChecks)
        bound.viewChecks =
            bindViewChecks(context, *update.viewChecks, *bound.target.source, bound.bindings);
    ExpressionRules valueRules;
    valueRules.sequencesAllowed = true;
    valueRules.longAllowed = true;
    std::vector<bool> assigned(table.columns.size());
    auto assign = [&](const Identifier& name) -> BoundAssignment& {
        const ColumnInfo& column = bindTableColumn(table, name);
        const auto index = static_cast<std::size_t>(&column - table.columns.data());
        if (assigned[index])
            throw EngineError(ErrorKind::DuplicateColumn, {}, name.position);
        assigned[index] = true;
        BoundAssignment& boundAssignment = bound.assignments.emplace_back();
        boundAssignment.column = index;
        return boundAssignment;
    };
    for (const Assignment& assignment : update.assignments) {
        if (assignment.rowColumns.empty()) {
            BoundAssignment& boundAssignment = assign(assignment.column);
            if (assignment.value)
                boundAssignment.value = binder.bind(*assignment.value, valueRules);
            continue;
        }
        const std::size_t first = bound.assignments.size();
        for (const auto& name : assignment.rowColumns)
            assign(name);
        auto values = binder.bindRow(*assignment.value, assignment.rowColumns.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            bound.assignments[first + i].value = std::move(values[i]);
    }
    if (!update.where)
        return;
    std::vector<const Expr*> conjuncts;
    splitConjuncts(*update.where, conjuncts);
    std::vector<const Expr*> conditions;
    for (const Expr* conjunct : conjuncts) {
        if (auto limit = rownumLimit(*conjunct)) {
            bound.rowsLimited = true;
            if (*limit)
                bound.rowLimit = std::min(bound.rowLimit.value_or(**limit), **limit);
            continue;
        }
        conditions.push_back(conjunct);
    }
    if (!bound.rowsLimited) {
        bound.conditions.push_back(binder.bind(*update.where, ExpressionRules{}));
        return;
    }
    for (const Expr* condition : conditions)
        bound.conditions.push_back(binder.bind(*condition, ExpressionRules{}));
}

// What the table keeps for the row: the defaults SET … = DEFAULT gives, and the triggers.
void bindWrittenRow(BindContext& context, BoundUpdate& bound) {
    const TableInfo& table = *bound.target.table;
    std::vector<bool> updated(table.columns.size());
    for (BoundAssignment& assignment : bound.assignments) {
        updated[assignment.column] = true;
        const ColumnInfo& column = table.columns[assignment.column];
        if (!assignment.value && column.defaultText)
            assignment.defaultValue =
                bindStoredDefault(context, *column.defaultText, bound.bindings);
    }
    bound.triggers = bindRowTriggers(context, table, TriggerEvent::Update, updated, bound.bindings);
}

} // namespace

BoundUpdate bindUpdate(BindContext& context, const Update& update) {
    if (auto bound =
            bindThroughView(updateThroughView(context, update), [&](const Update& rewritten) {
                return bindUpdate(context, rewritten);
            }))
        return std::move(*bound);
    BoundUpdate bound;
    bound.syntax = &update;
    bound.target = bindTarget(context, update.table);
    bindClauses(context, update, bound);
    bindWrittenRow(context, bound);
    return bound;
}

} // namespace dbupdate::embedded
