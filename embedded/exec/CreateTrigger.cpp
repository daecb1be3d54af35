// Runs CREATE [OR REPLACE] TRIGGER: stores the trigger, compiled or INVALID.
#include "Executors.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

bool runCreateTrigger(ExecutionContext& context, const CreateTrigger& create) {
    TriggerInfo trigger;
    trigger.owner = context.owner(create.name);
    trigger.name = create.name.name.name;
    auto table = resolveTable(context, create.table);
    trigger.tableOwner = table->owner;
    trigger.table = table->name;
    if (auto existing = context.catalog.findTrigger(trigger.owner, trigger.name)) {
        if (!create.orReplace)
            throw EngineError(ErrorKind::TriggerExists, {trigger.name});
        if (existing->tableOwner != trigger.tableOwner || existing->table != trigger.table)
            throw EngineError(ErrorKind::TriggerOnOtherTable, {trigger.name});
        context.catalog.removeTrigger(trigger.owner, trigger.name);
    }
    trigger.sequenceOwner = create.sequence.schema ? create.sequence.schema->name : trigger.owner;
    trigger.sequenceName = create.sequence.name.name;
    trigger.column = create.column.name;

    // The body compiles when its sequence and its :NEW column exist; otherwise the trigger
    // is kept INVALID with the compiler's messages, as Oracle keeps it.
    std::vector<std::string> errors;
    if (!table->column(trigger.column))
        errors.push_back("PLS-00049: bad bind variable 'NEW." + trigger.column + "'");
    if (!context.catalog.findSequence(trigger.sequenceOwner, trigger.sequenceName))
        errors.push_back("PL/SQL: " + oracleMessage(ErrorKind::SequenceNotFound));
    trigger.valid = errors.empty();
    context.catalog.addTrigger(trigger, create.description, create.body);
    context.catalog.setErrors(trigger.owner, trigger.name, "TRIGGER", errors);
    return trigger.valid;
}

} // namespace dbupdate::embedded
