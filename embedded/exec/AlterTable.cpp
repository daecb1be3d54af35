// Runs ALTER TABLE: ADD columns or a constraint, DROP columns or a constraint, MODIFY, RENAME.
#include "Constraints.h"
#include "Executors.h"
#include "PartlyNullKeys.h"
#include "RowTriggers.h"
#include "TableColumns.h"
#include "embedded/bind/ColumnList.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/ValueText.h"

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace dbupdate::embedded {

namespace {

using Action = AlterTable::Action;
using Kind = ColumnType::Kind;

bool hasRows(ExecutionContext& context, const TableInfo& table, const std::string& where = "") {
    auto& statement = context.db.prepare("SELECT 1 FROM " + quoteSqlName(table.physical) +
                                         (where.empty() ? "" : " WHERE " + where) + " LIMIT 1");
    StatementReset reset(statement);
    return statement.step();
}

std::shared_ptr<const TableInfo> reload(ExecutionContext& context, const TableInfo& table) {
    context.catalog.forget();
    return context.catalog.findTable(table.owner, table.name);
}

// The value existing rows get for a new column, as an SQLite literal for ADD COLUMN … DEFAULT.
std::string defaultLiteral(ExecutionContext& context, const TableInfo& table,
                           const ColumnInfo& column) {
    std::vector<Binding> bindings;
    const std::string value = defaultValueSql(context, *column.defaultText, bindings);
    auto& statement =
        context.db.prepare("SELECT " + storedValue(table, column, value, NullCheck::Nullable));
    StatementReset reset(statement);
    bindAll(statement, bindings);
    statement.step();
    switch (statement.columnType(0)) {
    case SQLITE_INTEGER:
        return std::to_string(statement.columnInt(0));
    case SQLITE_FLOAT: {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", statement.columnDouble(0));
        return text;
    }
    case SQLITE_TEXT:
        return quoteSqlText(statement.columnText(0));
    case SQLITE_BLOB:
        return "X'" + toHex(statement.columnBlob(0)) + "'";
    default:
        return "NULL";
    }
}

void addColumns(ExecutionContext& context, const TableInfo& table, const AlterTable& alter) {
    for (const auto& definition : alter.columns)
        if (table.column(definition.name.name))
            throw EngineError(ErrorKind::ColumnExists, {}, definition.name.position);
    checkNewColumns(table.columns, alter.columns);
    const bool filled = hasRows(context, table);
    std::vector<ColumnInfo> columns = table.columns;
    for (const auto& definition : alter.columns) {
        ColumnInfo column =
            makeColumn(context, columns, definition, static_cast<int>(columns.size() + 1));
        const bool mandatory =
            std::any_of(definition.constraints.begin(), definition.constraints.end(),
                        [](const ConstraintDefinition& c) {
                            return c.type == ConstraintDefinition::Type::NotNull ||
                                   c.type == ConstraintDefinition::Type::PrimaryKey;
                        });
        if (mandatory && filled && !column.defaultText)
            throw EngineError(ErrorKind::MandatoryColumnOnFilledTable);
        std::string sql = "ALTER TABLE " + quoteSqlName(table.physical) + " ADD COLUMN " +
                          physicalDeclaration(column);
        if (column.defaultText && filled) {
            const std::string literal = defaultLiteral(context, table, column);
            if (literal != "NULL")
                sql += " DEFAULT " + literal;
        }
        context.db.exec(sql);
        context.catalog.addColumn(table.owner, table.name, column);
        columns.push_back(column);
    }
    std::vector<std::pair<const ConstraintDefinition*, std::string>> constraints;
    std::vector<std::string> names;
    // A generated name never takes one the text gives a later constraint.
    std::vector<std::string> reserved;
    for (const auto& definition : alter.columns)
        for (const auto& constraint : definition.constraints)
            if (constraint.name)
                reserved.push_back(constraint.name->name);
    for (const auto& definition : alter.columns)
        for (const auto& constraint : definition.constraints) {
            names.push_back(constraint.name
                                ? constraintName(context, table.owner, constraint.name, names)
                                : context.catalog.nextSystemName(table.owner, reserved));
            reserved.push_back(names.back());
            constraints.emplace_back(&constraint, names.back());
        }
    for (const auto& [definition, name] : constraints)
        addConstraint(context, *reload(context, table), *definition, name, !definition->name);
}

// A trigger whose text names a column that goes or changes its name no longer compiles; it is
// compiled again when it next fires.
void invalidateTriggersNaming(ExecutionContext& context, const TableInfo& table,
                              const std::string& column) {
    for (const auto& trigger : table.triggers)
        if (trigger.valid && triggerNamesColumn(trigger, column))
            context.catalog.setTriggerValid(trigger.owner, trigger.name, false);
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void dropColumns(ExecutionContext& context, const TableInfo& table, const AlterTable& alter) {
    std::vector<std::string> dropped;
    for (const ColumnInfo* column : bindColumnList(table, alter.names))
        dropped.push_back(column->name);
    if (dropped.size() == table.columns.size())
        throw EngineError(ErrorKind::DropAllColumns);
    std::vector<const ConstraintInfo*> goingWith;
    for (const auto& constraint : table.constraints) {
        const bool touched =
            std::any_of(constraint.columns.begin(), constraint.columns.end(),
                        [&](const std::string& c) { return contains(dropped, c); });
        if (!touched)
            continue;
        if ((constraint.type == 'P' || constraint.type == 'U') &&
            !context.catalog.referencingKeys(constraint.owner, constraint.name).empty())
            throw EngineError(ErrorKind::ParentKeyColumn);
        const bool whole = std::all_of(constraint.columns.begin(), constraint.columns.end(),
                                       [&](const std::string& c) { return contains(dropped, c); });
        if (!whole)
            throw EngineError(ErrorKind::MultiColumnConstraint);
        goingWith.push_back(&constraint);
    }
    for (const auto* constraint : goingWith)
        dropConstraint(context, table, *constraint, false);
    auto current = reload(context, table);
    for (const auto& index : current->indexes) {
        const bool touched =
            std::any_of(index.columns.begin(), index.columns.end(), [&](const IndexColumn& c) {
                return c.column && contains(dropped, *c.column);
            });
        if (!touched)
            continue;
        context.db.exec("DROP INDEX " + quoteSqlName(index.physical));
        dropPartlyNullIndex(context, index.physical);
        context.catalog.removeIndex(index.owner, index.name);
    }
    for (const auto& name : dropped)
        invalidateTriggersNaming(context, *current, name);
    for (const auto& name : dropped) {
        context.db.exec("ALTER TABLE " + quoteSqlName(table.physical) + " DROP COLUMN " +
                        quoteSqlName(table.column(name)->physical));
        context.catalog.removeColumn(table.owner, table.name, name);
    }
    context.catalog.renumberColumns(table.owner, table.name);
}

// Oracle's family of a type: values move freely only within one.
int family(const ColumnType& type) {
    if (type.isNumeric())
        return 0;
    if (type.isText())
        return 1;
    if (type.kind == Kind::Date)
        return 2;
    return 3;
}

// True when every value `from` holds fits `to` without losing digits.
bool widensNumber(const ColumnType& from, const ColumnType& to) {
    if (to.kind == Kind::Number && !to.precision && !to.scale)
        return true;
    if (from.kind == Kind::Float && to.kind == Kind::Float)
        return to.precision.value_or(126) >= from.precision.value_or(126);
    if (from.kind != Kind::Number || to.kind != Kind::Number || !from.precision)
        return false;
    const int fromScale = from.scale.value_or(0);
    const int toScale = to.scale.value_or(0);
    if (!to.precision)
        return toScale >= fromScale;
    return *to.precision - toScale >= *from.precision - fromScale && toScale >= fromScale;
}

// The SQLite column of a FLOAT column has REAL affinity, which would turn other values into
// numbers; an empty column that stops being FLOAT gets a new SQLite column instead.
void replacePhysicalColumn(ExecutionContext& context, const TableInfo& table,
                           const ColumnInfo& column, const ColumnType& type) {
    for (const auto& index : table.indexes)
        for (const auto& key : index.columns)
            if (key.column == column.name)
                throw EngineError(ErrorKind::Unimplemented);
    for (const auto& constraint : table.constraints)
        if (constraint.type != 'C' && contains(constraint.columns, column.name))
            throw EngineError(ErrorKind::Unimplemented);
    const std::string physical = quoteSqlName(table.physical);
    context.db.exec("ALTER TABLE " + physical + " DROP COLUMN " + quoteSqlName(column.physical));
    ColumnInfo replacement = column;
    replacement.type = type;
    context.db.exec("ALTER TABLE " + physical + " ADD COLUMN " + physicalDeclaration(replacement));
}

void changeType(ExecutionContext& context, const TableInfo& table, ColumnInfo& column,
                const ColumnType& type) {
    if (column.type == type)
        return;
    const std::string physical = quoteSqlName(column.physical);
    const bool filled = hasRows(context, table, physical + " IS NOT NULL");
    if (column.type.isLong() || type.isLong()) {
        if (filled || column.type.isLong())
            throw EngineError(ErrorKind::Unimplemented);
    } else if (filled && family(column.type) != family(type)) {
        throw EngineError(ErrorKind::ColumnNotEmptyForType);
    } else if (filled && (column.type.isBlankPadded() || type.isBlankPadded())) {
        // Stored CHAR values would have to be padded again to the new length.
        throw EngineError(ErrorKind::Unimplemented);
    } else if (filled && type.isNumeric() && !widensNumber(column.type, type)) {
        throw EngineError(ErrorKind::ColumnNotEmptyForPrecision);
    } else if (filled && type.isText()) {
        const std::string length = type.charSemantics ? "length(" + physical + ")"
                                                      : "length(CAST(" + physical + " AS BLOB))";
        if (hasRows(context, table, length + " > " + std::to_string(type.length)))
            throw EngineError(ErrorKind::ValueTooBigToShorten);
    }
    if (column.type.kind == Kind::Float && type.kind != Kind::Float)
        replacePhysicalColumn(context, table, column, type);
    column.type = type;
}

void modifyColumn(ExecutionContext& context, const TableInfo& table,
                  const ColumnModification& modification) {
    const ColumnInfo* found = table.column(modification.name.name);
    if (!found)
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + modification.name.name + "\""},
                          modification.name.position);
    ColumnInfo column = *found;
    if (modification.type)
        changeType(context, table, column, *modification.type);
    if (modification.defaultValue) {
        checkDefaultValue(context, *modification.defaultValue);
        column.defaultText = modification.defaultText;
    }
    context.catalog.updateColumn(table.owner, table.name, column);
    if (!modification.notNull)
        return;
    if (*modification.notNull) {
        if (column.notNull)
            throw EngineError(ErrorKind::AlreadyNotNull);
        ConstraintDefinition definition;
        definition.type = ConstraintDefinition::Type::NotNull;
        definition.name = modification.constraintName;
        definition.columns.push_back(modification.name);
        const std::string name =
            constraintName(context, table.owner, modification.constraintName, {});
        addConstraint(context, *reload(context, table), definition, name,
                      !modification.constraintName);
        return;
    }
    bool removed = false;
    for (const auto& constraint : table.constraints) {
        if (constraint.type == 'P' && contains(constraint.columns, column.name))
            throw EngineError(ErrorKind::AlreadyNullable);
        if (constraint.isNotNull() && constraint.columns == std::vector{column.name}) {
            dropConstraint(context, table, constraint, false);
            removed = true;
        }
    }
    if (!removed)
        throw EngineError(ErrorKind::AlreadyNullable);
}

void renameColumn(ExecutionContext& context, const TableInfo& table, const AlterTable& alter) {
    const Identifier& from = alter.names[0];
    const Identifier& to = alter.names[1];
    const ColumnInfo* column = table.column(from.name);
    if (!column)
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + from.name + "\""}, from.position);
    if (table.column(to.name))
        throw EngineError(ErrorKind::DuplicateColumn, {}, to.position);
    std::vector<ColumnInfo> others;
    for (const auto& other : table.columns)
        if (other.name != column->name)
            others.push_back(other);
    const std::string physical = Catalog::physicalColumnName(others, to.name);
    if (physical != column->physical)
        context.db.exec("ALTER TABLE " + quoteSqlName(table.physical) + " RENAME COLUMN " +
                        quoteSqlName(column->physical) + " TO " + quoteSqlName(physical));
    invalidateTriggersNaming(context, table, column->name);
    context.catalog.renameColumn(table.owner, table.name, column->name, to.name, physical);
}

const ConstraintInfo& namedConstraint(const TableInfo& table, const Identifier& name) {
    for (const auto& constraint : table.constraints)
        if (constraint.name == name.name)
            return constraint;
    throw EngineError(ErrorKind::ConstraintNotFound, {}, name.position);
}

} // namespace

void runAlterTable(ExecutionContext& context, const AlterTable& alter) {
    auto table = resolveTable(context, alter.table);
    switch (alter.action) {
    case Action::AddColumns:
        addColumns(context, *table, alter);
        break;
    case Action::AddConstraint: {
        const std::string name = constraintName(context, table->owner, alter.constraint.name, {});
        addConstraint(context, *table, alter.constraint, name, !alter.constraint.name);
        break;
    }
    case Action::DropColumns:
        dropColumns(context, *table, alter);
        break;
    case Action::DropConstraint:
        dropConstraint(context, *table, namedConstraint(*table, alter.names[0]), false);
        break;
    case Action::DropPrimaryKey: {
        const ConstraintInfo* key = table->primaryKey();
        if (!key)
            throw EngineError(ErrorKind::NoPrimaryKeyToDrop);
        dropConstraint(context, *table, *key, false);
        break;
    }
    case Action::ModifyColumns:
        for (const auto& modification : alter.modifications)
            modifyColumn(context, *reload(context, *table), modification);
        break;
    case Action::RenameColumn:
        renameColumn(context, *table, alter);
        break;
    case Action::RenameTable:
        // The new name joins the table's namespace; its own old name counts as taken too.
        if (context.catalog.objectNameUsed(table->owner, alter.names[0].name))
            throw EngineError(ErrorKind::NameInUse, {}, alter.names[0].position);
        context.catalog.renameTable(table->owner, table->name, alter.names[0].name);
        break;
    }
}

} // namespace dbupdate::embedded
