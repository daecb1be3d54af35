// Runs CREATE [OR REPLACE] VIEW: the view's catalogue rows, its query kept as written, and the
// constraint of its check option or read-only option.
#include "Executors.h"

namespace dbupdate::embedded {

void runCreateView(ExecutionContext& context, const BoundCreateView& create) {
    const bool hasOption = create.syntax->checkOption || create.syntax->readOnly;
    if (!hasOption || !create.view.optionConstraint.empty()) {
        context.catalog.storeView(create.view, create.dependencies);
        return;
    }
    ViewInfo view = create.view;
    view.optionConstraint = context.catalog.nextSystemName(view.owner, {});
    view.optionConstraintGenerated = true;
    context.catalog.storeView(view, create.dependencies);
}

} // namespace dbupdate::embedded
