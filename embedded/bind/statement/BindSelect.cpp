// Binds a top-level query, the one place a select list may draw sequence numbers.
#include "Binders.h"
#include "embedded/bind/QueryBinder.h"

namespace dbupdate::embedded {

BoundSelect bindSelect(BindContext& context, const Select& select) {
    BoundSelect bound;
    bound.syntax = &select;
    bound.query = bindQuery(context, select, bound.bindings, true);
    return bound;
}

} // namespace dbupdate::embedded
