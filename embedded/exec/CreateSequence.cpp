// Runs CREATE SEQUENCE.
#include "Executors.h"

namespace dbupdate::embedded {

void runCreateSequence(ExecutionContext& context, const BoundCreateSequence& create) {
    context.catalog.addSequence(create.sequence);
}

} // namespace dbupdate::embedded
