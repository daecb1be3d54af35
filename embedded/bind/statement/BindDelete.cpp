// Binds DELETE FROM table [WHERE condition].
#include "Binders.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/bind/ViewSource.h"

namespace dbupdate::embedded {

BoundDelete bindDelete(BindContext& context, const Delete& remove) {
    BoundDelete bound;
    bound.syntax = &remove;
    refuseChangeThroughView(context, remove.table.table, {}, false);
    bound.target = bindTarget(context, remove.table);
    if (remove.where)
        bound.condition = ExpressionBinder(context, {bound.target.source.get()}, bound.bindings)
                              .bind(*remove.where, ExpressionRules{});
    return bound;
}

} // namespace dbupdate::embedded
