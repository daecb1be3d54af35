// Binds DROP TABLE, DROP INDEX, DROP SEQUENCE, DROP TRIGGER and DROP VIEW: the object must exist,
// and nothing that outlives it may depend on it.
#include "Binders.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

void bindTable(BindContext& context, BoundDrop& bound) {
    bound.table = resolveTable(context, bound.syntax->name);
    const TableInfo& table = *bound.table;
    for (const auto& constraint : table.constraints) {
        if (constraint.type != 'P' && constraint.type != 'U')
            continue;
        for (auto& reference : context.catalog.referencingKeys(constraint.owner, constraint.name)) {
            const bool fromItself = reference.owner == table.owner && reference.table == table.name;
            if (!fromItself && !bound.syntax->cascadeConstraints)
                throw EngineError(ErrorKind::ReferencedByForeignKeys);
            bound.referencingKeys.push_back(std::move(reference));
        }
    }
}

void bindIndex(BindContext& context, BoundDrop& bound) {
    auto index = context.catalog.findIndex(bound.owner, bound.name);
    if (!index)
        throw EngineError(ErrorKind::IndexNotFound);
    auto table = context.catalog.findTable(index->tableOwner, index->table);
    for (const auto& constraint : table->constraints)
        if ((constraint.type == 'P' || constraint.type == 'U') &&
            constraint.indexName == index->name)
            throw EngineError(ErrorKind::IndexEnforcesKey);
    bound.index = std::move(*index);
}

} // namespace

BoundDrop bindDrop(BindContext& context, const DropObject& drop) {
    BoundDrop bound;
    bound.syntax = &drop;
    bound.owner = context.owner(drop.name);
    bound.name = drop.name.name.name;
    switch (drop.type) {
    case DropObject::Type::Table:
        bindTable(context, bound);
        break;
    case DropObject::Type::Index:
        bindIndex(context, bound);
        break;
    case DropObject::Type::Sequence:
        if (!context.catalog.findSequence(bound.owner, bound.name))
            throw EngineError(ErrorKind::SequenceNotFound);
        break;
    case DropObject::Type::Trigger:
        if (!context.catalog.findTrigger(bound.owner, bound.name))
            throw EngineError(ErrorKind::TriggerNotFound, {bound.owner + "." + bound.name});
        break;
    case DropObject::Type::View:
        if (!context.catalog.findView(bound.owner, bound.name))
            throw EngineError(ErrorKind::TableNotFound);
        break;
    }
    return bound;
}

} // namespace dbupdate::embedded
