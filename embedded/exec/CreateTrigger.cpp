// Runs CREATE [OR REPLACE] TRIGGER: stores the trigger, compiled or INVALID.
#include "Executors.h"
#include "RowTriggers.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

std::string eventText(const TriggerTiming& timing) {
    if (timing.onInsert && timing.onUpdate)
        return "INSERT OR UPDATE";
    return timing.onInsert ? "INSERT" : "UPDATE";
}

// The first sequence an expression draws from.
const Expr* firstSequence(const Expr& expr) {
    if (expr.kind == Expr::Kind::Sequence)
        return &expr;
    for (const auto& arg : expr.args)
        if (const Expr* found = firstSequence(*arg))
            return found;
    return nullptr;
}

} // namespace

bool runCreateTrigger(ExecutionContext& context, const CreateTrigger& create) {
    const TriggerDefinition& definition = create.definition;
    TriggerInfo trigger;
    trigger.owner = context.owner(definition.name);
    trigger.name = definition.name.name.name;
    auto table = resolveTable(context, definition.table);
    trigger.tableOwner = table->owner;
    trigger.table = table->name;
    if (auto existing = context.catalog.findTrigger(trigger.owner, trigger.name)) {
        if (!create.orReplace)
            throw EngineError(ErrorKind::TriggerExists, {trigger.name});
        if (existing->tableOwner != trigger.tableOwner || existing->table != trigger.table)
            throw EngineError(ErrorKind::TriggerOnOtherTable, {trigger.name});
        context.catalog.removeTrigger(trigger.owner, trigger.name);
    }
    for (const auto& assignment : definition.assignments) {
        if (trigger.column.empty())
            trigger.column = assignment.column.name;
        const Expr* sequence = firstSequence(*assignment.value);
        if (sequence && trigger.sequenceName.empty()) {
            trigger.sequenceOwner =
                sequence->names.size() == 2 ? sequence->names[0].name : trigger.owner;
            trigger.sequenceName = sequence->names.back().name;
        }
    }
    trigger.description = create.description;
    trigger.body = create.body;
    trigger.event = eventText(definition.timing);

    // A body naming what does not exist is kept INVALID with the compiler's messages, as Oracle
    // keeps it.
    const std::vector<std::string> errors = triggerCompileErrors(context, *table, definition);
    trigger.valid = errors.empty();
    context.catalog.addTrigger(trigger);
    context.catalog.setErrors(trigger.owner, trigger.name, "TRIGGER", errors);
    return trigger.valid;
}

} // namespace dbupdate::embedded
