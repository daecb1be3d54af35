// Binds the table an UPDATE or DELETE writes, under its alias.
#include "Binders.h"

namespace dbupdate::embedded {

BoundTarget bindTarget(BindContext& context, const TableReference& reference) {
    BoundTarget target;
    target.table = resolveTable(context, reference.table);
    std::optional<std::string> alias;
    if (reference.alias)
        alias = reference.alias->name;
    target.source = std::make_unique<Source>(tableSource(target.table, alias));
    return target;
}

} // namespace dbupdate::embedded
