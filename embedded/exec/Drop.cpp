// Runs DROP TABLE, DROP INDEX, DROP SEQUENCE, DROP TRIGGER and DROP VIEW.
#include "Constraints.h"
#include "Executors.h"
#include "PartlyNullKeys.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

void dropTable(ExecutionContext& context, const BoundDrop& drop) {
    const TableInfo& table = *drop.table;
    for (const auto& reference : drop.referencingKeys) {
        dropForeignKeyTriggers(context, reference);
        context.catalog.removeConstraint(reference.owner, reference.name);
    }
    // Its own foreign keys have triggers on the parent tables, which outlive this table.
    for (const auto& constraint : table.constraints)
        if (constraint.type == 'R')
            dropForeignKeyTriggers(context, constraint);
    for (const auto& constraint : table.constraints)
        if ((constraint.type == 'P' || constraint.type == 'U') && !constraint.indexCreated)
            context.catalog.removeUniqueKey(constraint.enforcer);
    context.db.exec("DROP TABLE " + quoteSqlName(table.physical));
    context.catalog.removeTable(table.owner, table.name);
}

void dropIndex(ExecutionContext& context, const IndexInfo& index) {
    context.db.exec("DROP INDEX " + quoteSqlName(index.physical));
    dropPartlyNullIndex(context, index.physical);
    context.catalog.removeIndex(index.owner, index.name);
}

void dropSequence(ExecutionContext& context, const BoundDrop& drop) {
    // A trigger that draws from it can no longer compile.
    for (const auto& trigger : context.catalog.triggersUsingSequence(drop.owner, drop.name))
        context.catalog.setTriggerValid(trigger.owner, trigger.name, false);
    context.catalog.removeSequence(drop.owner, drop.name);
}

} // namespace

void runDrop(ExecutionContext& context, const BoundDrop& drop) {
    switch (drop.syntax->type) {
    case DropObject::Type::Table:
        dropTable(context, drop);
        return;
    case DropObject::Type::Index:
        dropIndex(context, *drop.index);
        return;
    case DropObject::Type::Sequence:
        dropSequence(context, drop);
        return;
    case DropObject::Type::Trigger:
        context.catalog.removeTrigger(drop.owner, drop.name);
        return;
    case DropObject::Type::View:
        context.catalog.removeView(drop.owner, drop.name);
        return;
    }
}

} // namespace dbupdate::embedded
