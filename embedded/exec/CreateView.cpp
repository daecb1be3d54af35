// Runs CREATE [OR REPLACE] VIEW: the view's catalogue rows, its query kept as written.
#include "Executors.h"

namespace dbupdate::embedded {

void runCreateView(ExecutionContext& context, const BoundCreateView& create) {
    context.catalog.storeView(create.view, create.dependencies);
}

} // namespace dbupdate::embedded
