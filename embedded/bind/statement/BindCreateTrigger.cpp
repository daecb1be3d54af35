// Binds CREATE [OR REPLACE] TRIGGER: its table, the name free or replaceable, whether its body
// compiles, and what the dictionary shows of it.
#include "Binders.h"
#include "embedded/bind/TriggerBody.h"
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

BoundCreateTrigger bindCreateTrigger(BindContext& context, const CreateTrigger& create) {
    BoundCreateTrigger bound;
    bound.syntax = &create;
    const TriggerDefinition& definition = create.definition;
    TriggerInfo& trigger = bound.trigger;
    trigger.owner = context.owner(definition.name);
    trigger.name = definition.name.name.name;
    bound.table = resolveTable(context, definition.table);
    trigger.tableOwner = bound.table->owner;
    trigger.table = bound.table->name;
    if (auto existing = context.catalog.findTrigger(trigger.owner, trigger.name)) {
        if (!create.orReplace)
            throw EngineError(ErrorKind::TriggerExists, {trigger.name});
        if (existing->tableOwner != trigger.tableOwner || existing->table != trigger.table)
            throw EngineError(ErrorKind::TriggerOnOtherTable, {trigger.name});
        bound.replaces = true;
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
    bound.compileErrors = triggerCompileErrors(context, *bound.table, definition);
    return bound;
}

} // namespace dbupdate::embedded
