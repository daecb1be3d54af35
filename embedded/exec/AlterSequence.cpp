// Runs ALTER SEQUENCE.
#include "Executors.h"

namespace dbupdate::embedded {

void runAlterSequence(ExecutionContext& context, const BoundAlterSequence& alter) {
    context.catalog.replaceSequence(alter.sequence);
}

} // namespace dbupdate::embedded
