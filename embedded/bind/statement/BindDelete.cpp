// Binds DELETE FROM table [WHERE condition].
#include "Binders.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/bind/ViewChanges.h"

namespace dbupdate::embedded {

BoundDelete bindDelete(BindContext& context, const Delete& remove) {
    if (auto bound =
            bindThroughView(deleteThroughView(context, remove), [&](const Delete& rewritten) {
                return bindDelete(context, rewritten);
            }))
        return std::move(*bound);
    BoundDelete bound;
    bound.syntax = &remove;
    bound.target = bindTarget(context, remove.table);
    if (remove.where)
        bound.condition = ExpressionBinder(context, {bound.target.source.get()}, bound.bindings)
                              .bind(*remove.where, ExpressionRules{});
    return bound;
}

} // namespace dbupdate::embedded
