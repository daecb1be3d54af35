// The BEFORE EACH ROW triggers of an INSERT or UPDATE: compiled against the table, then their
// :NEW assignments written into the statement's values.
#include "RowTriggers.h"

#include "ExpressionTranslator.h"
#include "TableColumns.h"
#include "embedded/bind/TriggerBody.h"
#include "embedded/error/EngineError.h"
#include "embedded/functions/SqlFunctions.h"
#include "embedded/parse/Parsers.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/storage/SqlText.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

// Each assignment may name a value twice; a body that doubles it on every line would make
// text beyond any statement's size.
constexpr std::size_t maxValueBytes = 1024 * 1024;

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

void collectNames(const Expr& expr, const std::string& column, bool& found) {
    if (expr.kind == Expr::Kind::Column && expr.names.back().name == column)
        found = true;
    for (const auto& arg : expr.args)
        collectNames(*arg, column, found);
}

} // namespace

bool triggerNamesColumn(const TriggerInfo& trigger, const std::string& column) {
    const TriggerDefinition definition = parseTriggerDefinition(trigger.description, trigger.body);
    bool found = false;
    for (const auto& name : definition.timing.updateColumns)
        found = found || name.name == column;
    for (const auto& assignment : definition.assignments) {
        found = found || assignment.column.name == column;
        collectNames(*assignment.value, column, found);
    }
    return found;
}

RowTriggers::RowTriggers(ExecutionContext& context, const TableInfo& table, Event event,
                         const std::vector<bool>& updated)
    : context_(context), table_(table), event_(event) {
    for (const auto& trigger : table.triggers) {
        TriggerDefinition definition = parseTriggerDefinition(trigger.description, trigger.body);
        const TriggerTiming& timing = definition.timing;
        if (event == Event::Insert ? !timing.onInsert : !timing.onUpdate)
            continue;
        const bool compiles = triggerCompileErrors(context, table, definition).empty();
        if (compiles != trigger.valid)
            context.catalog.setTriggerValid(trigger.owner, trigger.name, compiles);
        if (!compiles) {
            failureSql_ =
                raiseErrorSql(ErrorKind::TriggerInvalid, {trigger.owner + "." + trigger.name});
            continue;
        }
        if (event == Event::Update && !firesOnUpdateOf(table, timing, updated))
            continue;
        firing_.push_back(std::move(definition));
        firingInfo_.push_back(&trigger);
    }
}

void RowTriggers::apply(std::vector<NewValue>& values, std::vector<bool>& assigned,
                        std::vector<Binding>& bindings) {
    if (firing_.empty())
        return;
    Source newSource = triggerRowSource(table_, newRowName);
    Source oldSource = triggerRowSource(table_, oldRowName);
    if (event_ == Event::Update)
        for (std::size_t i = 0; i < table_.columns.size(); ++i)
            oldSource.columns[i].sql = quoteSqlName(table_.columns[i].physical);
    ExpressionTranslator translator(context_, std::vector<const Source*>{&newSource, &oldSource},
                                    bindings);
    for (const auto& definition : firing_) {
        for (const auto& assignment : definition.assignments) {
            // :NEW.x is x's value as the row holds it: converted to x's type.
            for (std::size_t i = 0; i < table_.columns.size(); ++i) {
                const NewValue& value = values[i];
                newSource.columns[i].sql = value.stored
                                               ? value.sql
                                               : storedValue(table_, table_.columns[i], value.sql,
                                                             NullCheck::Nullable, value.repeatable);
            }
            const Translated translated =
                translator.translate(*assignment.value, triggerAssignmentRules());
            if (translated.sql.size() > maxValueBytes)
                throw EngineError(ErrorKind::StatementTooLarge,
                                  {std::to_string(translated.sql.size())});
            const ColumnInfo* column = table_.column(assignment.column.name);
            const auto index = static_cast<std::size_t>(column - table_.columns.data());
            values[index] = NewValue{"(" + translated.sql + ")", false, false};
            assigned[index] = true;
        }
    }
}

} // namespace dbupdate::embedded
