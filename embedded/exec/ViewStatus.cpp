// Writes the status of each recompiled view, and the types its columns now have, into the
// catalogue.
#include "ViewStatus.h"

#include "embedded/bind/ViewRecompilation.h"

namespace dbupdate::embedded {

void refreshViewStatus(ExecutionContext& context, const BoundStatement& statement) {
    for (auto& [view, columns] : recompileViewsOver(context, statement)) {
        const bool valid = columns.has_value();
        if (valid != view.valid)
            context.catalog.setViewValid(view.owner, view.name, valid);
        if (columns) {
            // A changed column of a table it reads may change the types it lists.
            view.columns = std::move(*columns);
            context.catalog.storeViewColumnTypes(view);
        }
    }
}

} // namespace dbupdate::embedded
