// Runs CREATE [OR REPLACE] TRIGGER: stores the trigger, compiled or INVALID.
#include "Executors.h"

namespace dbupdate::embedded {

bool runCreateTrigger(ExecutionContext& context, const BoundCreateTrigger& create) {
    TriggerInfo trigger = create.trigger;
    if (create.replaces)
        context.catalog.removeTrigger(trigger.owner, trigger.name);
    // A body naming what does not exist is kept INVALID with the compiler's messages, as Oracle
    // keeps it.
    trigger.valid = create.compileErrors.empty();
    context.catalog.addTrigger(trigger);
    context.catalog.setErrors(trigger.owner, trigger.name, "TRIGGER", create.compileErrors);
    return trigger.valid;
}

} // namespace dbupdate::embedded
