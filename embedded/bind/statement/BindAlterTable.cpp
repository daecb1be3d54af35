// Binds ALTER TABLE: ADD columns or a constraint, DROP columns or a constraint, MODIFY, RENAME;
// all that the catalogue decides, before the executor looks at the rows.
#include "Binders.h"
#include "embedded/bind/ColumnDefinitions.h"
#include "embedded/bind/ColumnList.h"
#include "embedded/bind/ConstraintBinder.h"
#include "embedded/bind/StoredTexts.h"
#include "embedded/bind/TriggerBody.h"
#include "embedded/error/EngineError.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

using Action = AlterTable::Action;
using Type = ConstraintDefinition::Type;

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isKey(const ConstraintInfo& constraint) {
    return constraint.type == 'P' || constraint.type == 'U';
}

// A key another table's foreign key refers to stays.
void refuseReferencedKey(BindContext& context, const ConstraintInfo& constraint) {
    if (isKey(constraint) &&
        !context.catalog.referencingKeys(constraint.owner, constraint.name).empty())
        throw EngineError(ErrorKind::KeyReferenced);
}

// The constraint ENABLE or DISABLE names; ORA-02430 or ORA-02431 (`missing`) for none.
const ConstraintInfo& stateChanged(const TableInfo& table, const Identifier& name,
                                   ErrorKind missing) {
    for (const auto& constraint : table.constraints)
        if (constraint.name == name.name)
            return constraint;
    throw EngineError(missing, {name.name}, name.position);
}

// A key enabled foreign keys refer to is disabled only with CASCADE, which disables them too.
void refuseDisablingReferencedKey(BindContext& context, const ConstraintInfo& constraint) {
    if (!isKey(constraint))
        return;
    for (const auto& reference : context.catalog.referencingKeys(constraint.owner, constraint.name))
        if (reference.enabled)
            throw EngineError(ErrorKind::DisableReferencedKey,
                              {constraint.owner + "." + constraint.name});
}

// A trigger whose text names a column that goes or changes its name no longer compiles; it is
// compiled again when it next fires.
void invalidateTriggersNaming(BoundAlterTable& bound, const std::vector<std::string>& columns) {
    for (const auto& trigger : bound.table->triggers)
        if (trigger.valid && std::any_of(columns.begin(), columns.end(), [&](const auto& column) {
                return triggerNamesColumn(trigger, column);
            }))
            bound.invalidatedTriggers.push_back(
                TriggerValidity{trigger.owner, trigger.name, false});
}

void bindAddColumns(BindContext& context, BoundAlterTable& bound) {
    const AlterTable& alter = *bound.syntax;
    const TableInfo& table = *bound.table;
    for (const auto& definition : alter.columns)
        if (table.column(definition.name.name))
            throw EngineError(ErrorKind::ColumnExists, {}, definition.name.position);
    checkNewColumns(table.columns, alter.columns);
    TableInfo widened = table;
    for (const auto& definition : alter.columns) {
        ColumnInfo column = makeColumn(context, widened.columns, definition,
                                       static_cast<int>(widened.columns.size() + 1));
        bound.mandatory.push_back(
            std::any_of(definition.constraints.begin(), definition.constraints.end(),
                        [](const ConstraintDefinition& c) {
                            return c.type == Type::NotNull || c.type == Type::PrimaryKey;
                        }));
        bound.addedDefaults.push_back(
            column.defaultText ? std::optional(bindStoredDefault(context, *column.defaultText))
                               : std::nullopt);
        bound.addedColumns.push_back(column);
        widened.columns.push_back(std::move(column));
    }
    std::vector<const ConstraintDefinition*> written;
    for (const auto& definition : alter.columns)
        for (const auto& constraint : definition.constraints)
            written.push_back(&constraint);
    ConstraintBinder constraints(context, std::move(widened));
    for (const ConstraintDefinition* definition : written)
        constraints.reserveName(definition->name);
    for (std::size_t i = 0; i < written.size(); ++i)
        constraints.bind(*written[i], i);
    bound.constraints = constraints.take();
}

void bindDropColumns(BindContext& context, BoundAlterTable& bound) {
    const TableInfo& table = *bound.table;
    for (const ColumnInfo* column : bindColumnList(table, bound.syntax->names))
        bound.droppedColumns.push_back(column->name);
    const std::vector<std::string>& dropped = bound.droppedColumns;
    if (dropped.size() == table.columns.size())
        throw EngineError(ErrorKind::DropAllColumns);
    for (const auto& constraint : table.constraints) {
        const bool touched =
            std::any_of(constraint.columns.begin(), constraint.columns.end(),
                        [&](const std::string& c) { return contains(dropped, c); });
        if (!touched)
            continue;
        if (isKey(constraint) &&
            !context.catalog.referencingKeys(constraint.owner, constraint.name).empty())
            throw EngineError(ErrorKind::ParentKeyColumn);
        const bool whole = std::all_of(constraint.columns.begin(), constraint.columns.end(),
                                       [&](const std::string& c) { return contains(dropped, c); });
        if (!whole)
            throw EngineError(ErrorKind::MultiColumnConstraint);
        bound.droppedConstraints.push_back(constraint);
    }
    invalidateTriggersNaming(bound, dropped);
}

const ConstraintInfo& namedConstraint(const TableInfo& table, const Identifier& name) {
    for (const auto& constraint : table.constraints)
        if (constraint.name == name.name)
            return constraint;
    throw EngineError(ErrorKind::ConstraintNotFound, {}, name.position);
}

// What the catalogue alone refuses of a new type; the rows decide the rest.
void bindTypeChange(const TableInfo& table, const ColumnInfo& column, const ColumnType& type) {
    if (column.type.isLong())
        throw EngineError(ErrorKind::Unimplemented);
    // A FLOAT column that stops being one gets a new SQLite column: nothing may be built on it.
    if (column.type.kind != ColumnType::Kind::Float || type.kind == ColumnType::Kind::Float)
        return;
    for (const auto& index : table.indexes)
        for (const auto& key : index.columns)
            if (key.column == column.name)
                throw EngineError(ErrorKind::Unimplemented);
    for (const auto& constraint : table.constraints)
        if (constraint.type != 'C' && contains(constraint.columns, column.name))
            throw EngineError(ErrorKind::Unimplemented);
}

// Each modification sees the ones before it in `table`, as the executor applies them.
BoundModification bindModification(BindContext& context, TableInfo& table,
                                   const ColumnModification& modification,
                                   std::vector<std::string>& namesGiven) {
    auto found = std::find_if(table.columns.begin(), table.columns.end(), [&](const ColumnInfo& c) {
        return c.name == modification.name.name;
    });
    if (found == table.columns.end())
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + modification.name.name + "\""},
                          modification.name.position);
    BoundModification bound;
    bound.syntax = &modification;
    bound.column = *found;
    if (modification.type && bound.column.type != *modification.type) {
        bindTypeChange(table, bound.column, *modification.type);
        bound.previousType = bound.column.type;
        bound.column.type = *modification.type;
    }
    if (modification.defaultValue) {
        checkDefaultValue(context, *modification.defaultValue);
        bound.column.defaultText = modification.defaultText;
    }
    *found = bound.column;
    if (!modification.notNull)
        return bound;
    if (*modification.notNull) {
        if (found->notNull)
            throw EngineError(ErrorKind::AlreadyNotNull);
        BoundConstraint notNull;
        notNull.type = 'C';
        notNull.notNull = true;
        notNull.columns = {found->name};
        if (const auto& written = modification.constraintName) {
            if (context.catalog.keyNamesUsed(table.owner, written->name).constraint ||
                contains(namesGiven, written->name))
                throw EngineError(ErrorKind::ConstraintNameInUse, {}, written->position);
            namesGiven.push_back(written->name);
            notNull.writtenName = written->name;
        }
        found->notNull = true;
        bound.notNull = std::move(notNull);
        return bound;
    }
    for (const auto& constraint : table.constraints) {
        if (constraint.type == 'P' && contains(constraint.columns, found->name))
            throw EngineError(ErrorKind::AlreadyNullable);
        if (constraint.isNotNull() && constraint.columns == std::vector{found->name})
            bound.nullable = constraint;
    }
    if (!bound.nullable)
        throw EngineError(ErrorKind::AlreadyNullable);
    std::erase_if(table.constraints, [&](const ConstraintInfo& constraint) {
        return constraint.name == bound.nullable->name;
    });
    found->notNull = false;
    return bound;
}

void bindRenameColumn(BoundAlterTable& bound) {
    const Identifier& from = bound.syntax->names[0];
    const Identifier& to = bound.syntax->names[1];
    bound.renamedColumn = bound.table->column(from.name);
    if (!bound.renamedColumn)
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + from.name + "\""}, from.position);
    if (bound.table->column(to.name))
        throw EngineError(ErrorKind::DuplicateColumn, {}, to.position);
    invalidateTriggersNaming(bound, {from.name});
    for (const auto& constraint : bound.table->constraints) {
        if (constraint.type != 'C' || constraint.isNotNull())
            continue;
        if (auto renamed = renamedInCondition(constraint.searchCondition, from.name, to.name)) {
            ConstraintInfo check = constraint;
            check.searchCondition = std::move(*renamed);
            bound.renamedChecks.push_back(std::move(check));
        }
    }
}

} // namespace

BoundAlterTable bindAlterTable(BindContext& context, const AlterTable& alter) {
    BoundAlterTable bound;
    bound.syntax = &alter;
    bound.table = resolveTable(context, alter.table);
    const TableInfo& table = *bound.table;
    switch (alter.action) {
    case Action::AddColumns:
        bindAddColumns(context, bound);
        break;
    case Action::AddConstraint: {
        ConstraintBinder constraints(context, table);
        constraints.reserveName(alter.constraint.name);
        constraints.bind(alter.constraint, 0);
        bound.constraints = constraints.take();
        break;
    }
    case Action::DropColumns:
        bindDropColumns(context, bound);
        break;
    case Action::DropUnusedColumns:
        break;
    case Action::DropConstraint: {
        const ConstraintInfo& constraint = namedConstraint(table, alter.names[0]);
        refuseReferencedKey(context, constraint);
        bound.droppedConstraints.push_back(constraint);
        break;
    }
    case Action::DropPrimaryKey: {
        const ConstraintInfo* key = table.primaryKey();
        if (!key)
            throw EngineError(ErrorKind::NoPrimaryKeyToDrop);
        refuseReferencedKey(context, *key);
        bound.droppedConstraints.push_back(*key);
        break;
    }
    case Action::EnableConstraint: {
        bound.changedConstraint =
            stateChanged(table, alter.names[0], ErrorKind::EnableMissingConstraint);
        const ConstraintInfo& constraint = *bound.changedConstraint;
        const bool validate = alter.validate.value_or(true);
        const bool unchanged = constraint.enabled && (constraint.validated || !validate);
        if (constraint.type == 'C' && !constraint.isNotNull() && !unchanged)
            bound.enabledCheck = bindStoredCheck(context, bound.table, constraint.searchCondition);
        break;
    }
    case Action::DisableConstraint:
        bound.changedConstraint =
            stateChanged(table, alter.names[0], ErrorKind::DisableMissingConstraint);
        if (!alter.cascade && bound.changedConstraint->enabled)
            refuseDisablingReferencedKey(context, *bound.changedConstraint);
        if (const ConstraintInfo& constraint = *bound.changedConstraint;
            alter.validate.value_or(false) && !constraint.validated && constraint.type == 'C' &&
            !constraint.isNotNull())
            bound.enabledCheck = bindStoredCheck(context, bound.table, constraint.searchCondition);
        break;
    case Action::ModifyColumns: {
        TableInfo modified = table;
        std::vector<std::string> namesGiven;
        for (const auto& modification : alter.modifications)
            bound.modifications.push_back(
                bindModification(context, modified, modification, namesGiven));
        break;
    }
    case Action::RenameColumn:
        bindRenameColumn(bound);
        break;
    case Action::RenameTable:
        // The new name joins the table's namespace; its own old name counts as taken too.
        if (context.catalog.objectNameUsed(table.owner, alter.names[0].name))
            throw EngineError(ErrorKind::NameInUse, {}, alter.names[0].position);
        break;
    }
    return bound;
}

} // namespace dbupdate::embedded
