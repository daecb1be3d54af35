// Runs DROP TABLE, DROP INDEX, DROP SEQUENCE and DROP TRIGGER.
#include "Constraints.h"
#include "Executors.h"
#include "PartlyNullKeys.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

void dropTable(ExecutionContext& context, const DropObject& drop) {
    auto table = resolveTable(context, drop.name);
    for (const auto& constraint : table->constraints) {
        if (constraint.type != 'P' && constraint.type != 'U')
            continue;
        for (const auto& reference :
             context.catalog.referencingKeys(constraint.owner, constraint.name)) {
            const bool fromItself =
                reference.owner == table->owner && reference.table == table->name;
            if (!fromItself && !drop.cascadeConstraints)
                throw EngineError(ErrorKind::ReferencedByForeignKeys);
            dropForeignKeyTriggers(context, reference);
            context.catalog.removeConstraint(reference.owner, reference.name);
        }
    }
    // Its own foreign keys have triggers on the parent tables, which outlive this table.
    for (const auto& constraint : table->constraints)
        if (constraint.type == 'R')
            dropForeignKeyTriggers(context, constraint);
    for (const auto& constraint : table->constraints)
        if ((constraint.type == 'P' || constraint.type == 'U') && !constraint.indexCreated)
            context.catalog.removeUniqueKey(constraint.enforcer);
    context.db.exec("DROP TABLE " + quoteSqlName(table->physical));
    context.catalog.removeTable(table->owner, table->name);
}

void dropIndex(ExecutionContext& context, const DropObject& drop) {
    const std::string owner = context.owner(drop.name);
    auto index = context.catalog.findIndex(owner, drop.name.name.name);
    if (!index)
        throw EngineError(ErrorKind::IndexNotFound);
    auto table = context.catalog.findTable(index->tableOwner, index->table);
    for (const auto& constraint : table->constraints)
        if ((constraint.type == 'P' || constraint.type == 'U') &&
            constraint.indexName == index->name)
            throw EngineError(ErrorKind::IndexEnforcesKey);
    context.db.exec("DROP INDEX " + quoteSqlName(index->physical));
    dropPartlyNullIndex(context, index->physical);
    context.catalog.removeIndex(index->owner, index->name);
}

void dropSequence(ExecutionContext& context, const DropObject& drop) {
    const std::string owner = context.owner(drop.name);
    const std::string& name = drop.name.name.name;
    if (!context.catalog.findSequence(owner, name))
        throw EngineError(ErrorKind::SequenceNotFound);
    // A trigger that draws from it can no longer compile.
    for (const auto& trigger : context.catalog.triggersUsingSequence(owner, name))
        context.catalog.setTriggerValid(trigger.owner, trigger.name, false);
    context.catalog.removeSequence(owner, name);
}

void dropTrigger(ExecutionContext& context, const DropObject& drop) {
    const std::string owner = context.owner(drop.name);
    const std::string& name = drop.name.name.name;
    if (!context.catalog.findTrigger(owner, name))
        throw EngineError(ErrorKind::TriggerNotFound, {owner + "." + name});
    context.catalog.removeTrigger(owner, name);
}

} // namespace

void runDrop(ExecutionContext& context, const DropObject& drop) {
    switch (drop.type) {
    case DropObject::Type::Table:
        dropTable(context, drop);
        return;
    case DropObject::Type::Index:
        dropIndex(context, drop);
        return;
    case DropObject::Type::Sequence:
        dropSequence(context, drop);
        return;
    case DropObject::Type::Trigger:
        dropTrigger(context, drop);
        return;
    }
}

} // namespace dbupdate::embedded
