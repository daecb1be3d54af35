// Runs ALTER TABLE: ADD columns or a constraint, DROP or SET UNUSED columns, DROP a constraint,
// MODIFY, RENAME.
#include "Constraints.h"
#include "Executors.h"
#include "ExpressionText.h"
#include "PartlyNullKeys.h"
#include "TableColumns.h"
#include "UnusedColumns.h"
#include "embedded/error/EngineError.h"
#include "embedded/types/ValueText.h"

#include <algorithm>
#include <cstdio>

namespace dbupdate::embedded {

namespace {

using Action = AlterTable::Action;
using Kind = ColumnType::Kind;

bool hasRows(ExecutionContext& context, const TableInfo& table, const std::string& where = "") {
    return context.db
        .query("SELECT 1 FROM " + quoteSqlName(table.physical) +
               (where.empty() ? "" : " WHERE " + where) + " LIMIT 1")
        .step();
}

std::shared_ptr<const TableInfo> reload(ExecutionContext& context, const TableInfo& table) {
    context.catalog.forget();
    return context.catalog.findTable(table.owner, table.name);
}

// The value existing rows get for a new column, as an SQLite literal for ADD COLUMN … DEFAULT.
std::string defaultLiteral(ExecutionContext& context, const TableInfo& table,
                           const ColumnInfo& column, const BoundValue& value) {
    auto row = context.db.query(
        "SELECT " + storedValue(table, column, expressionText(value.value), NullCheck::Nullable),
        value.bindings);
    row.step();
    switch (row->columnType(0)) {
    case StorageClass::Integer:
        return std::to_string(row->columnInt(0));
    case StorageClass::Real: {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", row->columnDouble(0));
        return text;
    }
    case StorageClass::Text:
        return quoteSqlText(row->columnText(0));
    case StorageClass::Blob:
        return "X'" + toHex(row->columnBlob(0)) + "'";
    default:
        return "NULL";
    }
}

void addColumns(ExecutionContext& context, const BoundAlterTable& alter) {
    const TableInfo& table = *alter.table;
    const bool filled = hasRows(context, table);
    for (std::size_t i = 0; i < alter.addedColumns.size(); ++i) {
        const ColumnInfo& column = alter.addedColumns[i];
        if (alter.mandatory[i] && filled && !column.defaultText)
            throw EngineError(ErrorKind::MandatoryColumnOnFilledTable);
        std::string sql = "ALTER TABLE " + quoteSqlName(table.physical) + " ADD COLUMN " +
                          physicalDeclaration(column);
        if (alter.addedDefaults[i] && filled) {
            const std::string literal =
                defaultLiteral(context, table, column, *alter.addedDefaults[i]);
            if (literal != "NULL")
                sql += " DEFAULT " + literal;
        }
        context.db.exec(sql);
        context.catalog.addColumn(table.owner, table.name, column);
    }
    addConstraints(context, table, alter.constraints);
}

void invalidateTriggers(ExecutionContext& context, const BoundAlterTable& alter) {
    for (const TriggerValidity& trigger : alter.invalidatedTriggers)
        context.catalog.setTriggerValid(trigger.owner, trigger.name, false);
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void dropColumns(ExecutionContext& context, const BoundAlterTable& alter) {
    const TableInfo& table = *alter.table;
    const std::vector<std::string>& dropped = alter.droppedColumns;
    for (const auto& constraint : alter.droppedConstraints)
        dropConstraint(context, table, constraint);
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
    invalidateTriggers(context, alter);
    for (const auto& name : dropped) {
        const ColumnInfo& column = *table.column(name);
        if (alter.syntax->setUnused)
            hideColumn(context, table, column);
        else
            context.db.exec("ALTER TABLE " + quoteSqlName(table.physical) + " DROP COLUMN " +
                            quoteSqlName(column.physical));
        context.catalog.removeColumn(table.owner, table.name, name);
    }
    context.catalog.renumberColumns(table.owner, table.name);
}

void dropUnusedColumns(ExecutionContext& context, const TableInfo& table) {
    for (const std::string& name : unusedColumns(context, table))
        context.db.exec("ALTER TABLE " + quoteSqlName(table.physical) + " DROP COLUMN " +
                        quoteSqlName(name));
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
    const std::string physical = quoteSqlName(table.physical);
    context.db.exec("ALTER TABLE " + physical + " DROP COLUMN " + quoteSqlName(column.physical));
    ColumnInfo replacement = column;
    replacement.type = type;
    context.db.exec("ALTER TABLE " + physical + " ADD COLUMN " + physicalDeclaration(replacement));
}

// What the rows refuse of a new type: values of another family, or too long or too precise.
void changeType(ExecutionContext& context, const TableInfo& table, const ColumnInfo& column,
                const ColumnType& type) {
    const std::string physical = quoteSqlName(column.physical);
    const bool filled = hasRows(context, table, physical + " IS NOT NULL");
    if (type.isLong()) {
        if (filled)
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
}

void modifyColumn(ExecutionContext& context, const TableInfo& table,
                  const BoundModification& modification) {
    if (modification.previousType) {
        ColumnInfo previous = modification.column;
        previous.type = *modification.previousType;
        changeType(context, table, previous, modification.column.type);
    }
    context.catalog.updateColumn(table.owner, table.name, modification.column);
    if (modification.notNull) {
        const auto& written = modification.notNull->writtenName;
        const std::string name = written ? *written : context.catalog.nextSystemName(table.owner);
        addConstraint(context, *reload(context, table), *modification.notNull, name);
    } else if (modification.nullable) {
        dropConstraint(context, table, *modification.nullable);
    }
}

void renameColumn(ExecutionContext& context, const BoundAlterTable& alter) {
    const TableInfo& table = *alter.table;
    const ColumnInfo* column = alter.renamedColumn;
    const Identifier& to = alter.syntax->names[1];
    std::vector<ColumnInfo> others;
    for (const auto& other : table.columns)
        if (other.name != column->name)
            others.push_back(other);
    const std::string physical = Catalog::physicalColumnName(others, to.name);
    if (physical != column->physical)
        context.db.exec("ALTER TABLE " + quoteSqlName(table.physical) + " RENAME COLUMN " +
                        quoteSqlName(column->physical) + " TO " + quoteSqlName(physical));
    invalidateTriggers(context, alter);
    context.catalog.renameColumn(table.owner, table.name, column->name, to.name, physical);
    for (const auto& check : alter.renamedChecks)
        context.catalog.setSearchCondition(check.owner, check.name, check.searchCondition);
}

} // namespace

void runAlterTable(ExecutionContext& context, const BoundAlterTable& alter) {
    const TableInfo& table = *alter.table;
    switch (alter.syntax->action) {
    case Action::AddColumns:
        addColumns(context, alter);
        break;
    case Action::AddConstraint:
        addConstraints(context, table, alter.constraints);
        break;
    case Action::DropColumns:
        dropColumns(context, alter);
        break;
    case Action::DropUnusedColumns:
        dropUnusedColumns(context, table);
        return;
    case Action::DropConstraint:
    case Action::DropPrimaryKey:
        dropConstraint(context, table, alter.droppedConstraints.front());
        break;
    case Action::EnableConstraint:
        enableConstraint(context, table, *alter.changedConstraint,
                         alter.syntax->validate.value_or(true), alter.enabledCheck.get());
        break;
    case Action::DisableConstraint:
        disableConstraint(context, table, *alter.changedConstraint,
                          alter.syntax->validate.value_or(false), alter.enabledCheck.get());
        break;
    case Action::ModifyColumns:
        for (const auto& modification : alter.modifications)
            modifyColumn(context, *reload(context, table), modification);
        break;
    case Action::RenameColumn:
        renameColumn(context, alter);
        break;
    case Action::RenameTable:
        context.catalog.renameTable(table.owner, table.name, alter.syntax->names[0].name);
        return;
    }
    // What a SET NULL rule may write depends on which columns are NOT NULL now.
    if (alter.syntax->action != Action::AddColumns && alter.syntax->action != Action::RenameColumn)
        refreshSetNullRules(context, *reload(context, table));
}

} // namespace dbupdate::embedded
