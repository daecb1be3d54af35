// Binds the BEFORE EACH ROW triggers an INSERT or UPDATE fires: compiled against the table, then
// their :NEW assignments bound over the :NEW and :OLD rows.
#include "RowTriggerBinder.h"

#include "ExpressionBinder.h"
#include "TriggerBody.h"
#include "embedded/parse/Parsers.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

bool firesOnUpdateOf(const TableInfo& table, const TriggerTiming& timing,
                     const std::vector<bool>& updated) {
    if (timing.updateColumns.empty())
        return true;
    return std::any_of(
        timing.updateColumns.begin(), timing.updateColumns.end(), [&](const Identifier& name) {
            const ColumnInfo* column = table.column(name.name);
            if (!column)
                return false;
            const auto index = static_cast<std::size_t>(column - table.columns.data());
            return index < updated.size() && updated[index];
        });
}

} // namespace

BoundRowTriggers bindRowTriggers(BindContext& context, const TableInfo& table, TriggerEvent event,
                                 const std::vector<bool>& updated, std::vector<Binding>& bindings) {
    BoundRowTriggers bound;
    std::vector<TriggerDefinition> firing;
    for (const auto& trigger : table.triggers) {
        TriggerDefinition definition = parseTriggerDefinition(trigger.description, trigger.body);
        const TriggerTiming& timing = definition.timing;
        if (event == TriggerEvent::Insert ? !timing.onInsert : !timing.onUpdate)
            continue;
        const bool compiles = triggerCompileErrors(context, table, definition).empty();
        if (compiles != trigger.valid)
            bound.validity.push_back(TriggerValidity{trigger.owner, trigger.name, compiles});
        if (!compiles) {
            bound.invalid = trigger.owner + "." + trigger.name;
            continue;
        }
        if (event == TriggerEvent::Update && !firesOnUpdateOf(table, timing, updated))
            continue;
        firing.push_back(std::move(definition));
    }
    if (firing.empty())
        return bound;
    bound.newRow = std::make_unique<Source>(triggerRowSource(table, newRowName));
    bound.oldRow = std::make_unique<Source>(triggerRowSource(table, oldRowName));
    // An UPDATE's :OLD row is the row as the table holds it; an INSERT's is all NULL.
    if (event == TriggerEvent::Update)
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            bound.oldRow->columns[i].sql = quoteSqlName(table.columns[i].physical);
    ExpressionBinder binder(context, {bound.newRow.get(), bound.oldRow.get()}, bindings);
    for (const auto& definition : firing)
        for (const auto& assignment : definition.assignments) {
            const ColumnInfo* column = table.column(assignment.column.name);
            bound.assignments.push_back(
                BoundTriggerAssignment{static_cast<std::size_t>(column - table.columns.data()),
                                       binder.bind(*assignment.value, triggerAssignmentRules())});
        }
    return bound;
}

} // namespace dbupdate::embedded
