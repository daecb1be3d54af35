// Runs CREATE [OR REPLACE] VIEW: the view's catalogue rows, its query kept as written, and the
// constraint of its check option.
#include "Executors.h"

namespace dbupdate::embedded {

void runCreateView(ExecutionContext& context, const BoundCreateView& create) {
    if (!create.syntax->checkOption || !create.view.checkConstraint.empty()) {
        context.catalog.storeView(create.view, create.dependencies);
        return;
    }
    ViewInfo view = create.view;
    view.checkConstraint = context.catalog.nextSystemName(view.owner, {});
    view.checkConstraintGenerated = true;
    context.catalog.storeView(view, create.dependencies);
}

} // namespace dbupdate::embedded
