// Binds DELETE FROM table [WHERE condition].
#include "Binders.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/bind/ViewChanges.h"

namespace dbupdate::embedded {

BoundDelete bindDelete(BindContext& context, const Delete& remove) {
    if (auto throughView = deleteThroughView(context, remove)) {
        BoundDelete bound = bindDelete(context, *throughView);
        // Kept beside the rewrites of the views below it, which `syntax` may point into.
        bound.throughViews.insert(bound.throughViews.begin(), std::move(throughView));
        return bound;
    }
    BoundDelete bound;
    bound.syntax = &remove;
    bound.target = bindTarget(context, remove.table);
    if (remove.where)
        bound.condition = ExpressionBinder(context, {bound.target.source.get()}, bound.bindings)
                              .bind(*remove.where, ExpressionRules{});
    return bound;
}

} // namespace dbupdate::embedded
