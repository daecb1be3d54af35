// Binds the table an UPDATE, DELETE or MERGE writes, under its alias.
#include "Binders.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

void refuseChangeOfValidatedTable(const TableInfo& table) {
    for (const ConstraintInfo& constraint : table.constraints)
        if (!constraint.enabled && constraint.validated)
            throw EngineError(ErrorKind::DisabledValidatedConstraint,
                              {constraint.owner + "." + constraint.name});
}

BoundTarget bindTarget(BindContext& context, const TableReference& reference) {
    BoundTarget target;
    target.table = resolveTable(context, reference.table);
    refuseChangeOfValidatedTable(*target.table);
    std::optional<std::string> alias;
    if (reference.alias)
        alias = reference.alias->name;
    target.source = std::make_unique<Source>(tableSource(target.table, alias));
    return target;
}

} // namespace dbupdate::embedded
