// Binds TRUNCATE TABLE: refused for a parent of another table's foreign key.
#include "Binders.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

BoundTruncate bindTruncate(BindContext& context, const Truncate& truncate) {
    BoundTruncate bound{&truncate, resolveTable(context, truncate.table)};
    const TableInfo& table = *bound.table;
    // Oracle refuses even when no child row exists; a key referenced only by the table's
    // own rows, or by disabled foreign keys, does not stop it.
    for (const auto& constraint : table.constraints) {
        if (constraint.type != 'P' && constraint.type != 'U')
            continue;
        for (const auto& reference :
             context.catalog.referencingKeys(constraint.owner, constraint.name))
            if (reference.enabled &&
                (reference.owner != table.owner || reference.table != table.name))
                throw EngineError(ErrorKind::TruncateReferenced);
    }
    return bound;
}

} // namespace dbupdate::embedded
