// Binds INSERT … VALUES and INSERT … SELECT: the table, its column list, and as many values
// as columns.
#include "Binders.h"
#include "embedded/bind/ColumnList.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/bind/QueryBinder.h"
#include "embedded/bind/RowTriggerBinder.h"
#include "embedded/bind/StoredTexts.h"
#include "embedded/bind/ViewChanges.h"
#include "embedded/bind/ViewSource.h"
#include "embedded/catalog/DictionaryViews.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

std::shared_ptr<const TableInfo> targetTable(BindContext& context, const ObjectName& name) {
    if (auto table = context.catalog.findTable(context.owner(name), name.name.name))
        return table;
    if (!name.schema && DictionaryViews::find(name.name.name))
        throw EngineError(ErrorKind::InsufficientPrivileges);
    throw EngineError(ErrorKind::TableNotFound);
}

void checkValueCount(std::size_t values, std::size_t columns) {
    if (values < columns)
        throw EngineError(ErrorKind::NotEnoughValues);
    if (values > columns)
        throw EngineError(ErrorKind::TooManyValues);
}

// The row as the triggers see it: given values, then defaults, then NULL; and the triggers.
void bindWrittenRow(BindContext& context, BoundInsert& bound) {
    const TableInfo& table = *bound.table;
    std::vector<bool> given(table.columns.size());
    for (std::size_t i = 0; i < bound.targets.size(); ++i)
        given[static_cast<std::size_t>(bound.targets[i] - table.columns.data())] =
            bound.select || bound.values[i];
    bound.defaults.resize(table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (!given[i] && table.columns[i].defaultText)
            bound.defaults[i] =
                bindStoredDefault(context, *table.columns[i].defaultText, bound.bindings);
    bound.triggers = bindRowTriggers(context, table, TriggerEvent::Insert, {}, bound.bindings);
}

} // namespace

BoundInsert bindInsert(BindContext& context, const Insert& insert) {
    if (auto bound =
            bindThroughView(insertThroughView(context, insert), [&](const Insert& rewritten) {
                return bindInsert(context, rewritten);
            }))
        return std::move(*bound);
    BoundInsert bound;
    bound.syntax = &insert;
    bound.table = targetTable(context, insert.table.table);
    refuseChangeOfValidatedTable(*bound.table);
    if (insert.columns.empty()) {
        for (const auto& column : bound.table->columns)
            bound.targets.push_back(&column);
    } else {
        bound.targets = bindColumnList(*bound.table, insert.columns);
    }
    if (insert.viewChecks) {
        std::optional<std::string> alias;
        if (insert.table.alias)
            alias = insert.table.alias->name;
        bound.checkedRow = std::make_unique<Source>(tableSource(bound.table, alias));
        bound.viewChecks =
            bindViewChecks(context, *insert.viewChecks, *bound.checkedRow, bound.bindings);
    }
    if (insert.select) {
        bound.select = bindQuery(context, *insert.select, bound.bindings, true);
        checkValueCount(bound.select->items.size(), bound.targets.size());
        bindWrittenRow(context, bound);
        return bound;
    }
    checkValueCount(insert.values.size(), bound.targets.size());
    ExpressionBinder binder(context, {}, bound.bindings);
    ExpressionRules rules;
    rules.sequencesAllowed = true;
    for (const auto& value : insert.values) {
        if (value)
            bound.values.push_back(binder.bind(*value, rules));
        else
            bound.values.push_back(std::nullopt);
    }
    bindWrittenRow(context, bound);
    return bound;
}

} // namespace dbupdate::embedded
