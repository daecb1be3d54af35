// What every executor works with: the binder's context and the connection it writes through.
#include "ExecutionContext.h"

#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

void loadNamedSequences(ExecutionContext& context) {
    for (const auto& key : context.namedSequences) {
        if (context.state.activeSequences.count(key))
            continue;
        auto found = context.catalog.findSequence(key.first, key.second);
        if (!found)
            throw EngineError(ErrorKind::SequenceNotFound);
        context.state.activeSequences.emplace(key, *found);
    }
}

} // namespace dbupdate::embedded
