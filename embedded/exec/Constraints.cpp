// Creating and dropping constraints, shared by CREATE TABLE, ALTER TABLE and DROP.
#include "Constraints.h"

#include "CheckConstraints.h"
#include "PartlyNullKeys.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/storage/SqlText.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

std::string reportName(const std::string& owner, const std::string& name) {
    return owner + "." + name;
}

std::vector<std::string> physicalColumns(const TableInfo& table,
                                         const std::vector<std::string>& columns) {
    std::vector<std::string> physical;
    for (const auto& name : columns)
        physical.push_back(quoteSqlName(table.column(name)->physical));
    return physical;
}

std::string physicalList(const TableInfo& table, const std::vector<std::string>& columns,
                         const std::string& prefix = "") {
    std::string list;
    for (const auto& name : columns)
        appendItem(list, prefix + quoteSqlName(table.column(name)->physical));
    return list;
}

bool sameSet(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

bool exists(ExecutionContext& context, const std::string& sql) {
    auto& statement = context.db.prepare(sql);
    StatementReset reset(statement);
    return statement.step();
}

// The key's index: an existing one whose leading columns are the key, or a new one.
void provideKeyIndex(ExecutionContext& context, const TableInfo& table, ConstraintInfo& key) {
    const std::string owner = table.owner;
    for (const auto& index : table.indexes) {
        if (index.columns.size() < key.columns.size())
            continue;
        std::vector<std::string> leading;
        for (std::size_t i = 0; i < key.columns.size(); ++i)
            leading.push_back(index.columns[i].column.value_or(""));
        if (!sameSet(leading, key.columns))
            continue;
        key.indexName = index.name;
        key.indexCreated = false;
        if (index.unique && index.columns.size() == key.columns.size()) {
            key.enforcer = index.physical;
            renamePartlyNullIndex(context, key.enforcer, reportName(owner, key.name));
        } else {
            key.enforcer = context.catalog.uniquePhysicalName(reportName(owner, key.name));
            context.db.exec("CREATE UNIQUE INDEX " + quoteSqlName(key.enforcer) + " ON " +
                            quoteSqlName(table.physical) + "(" + physicalList(table, key.columns) +
                            ")");
            if (key.type == 'U')
                addPartlyNullIndex(context, table.physical, key.enforcer,
                                   physicalColumns(table, key.columns),
                                   reportName(owner, key.name));
        }
        context.catalog.addUniqueKey(key.enforcer, reportName(owner, key.name));
        return;
    }
    IndexInfo index;
    index.owner = owner;
    index.name = key.name;
    index.tableOwner = table.owner;
    index.table = table.name;
    index.unique = true;
    index.generatedName = key.generatedName;
    for (const auto& column : key.columns)
        index.columns.push_back(IndexColumn{column, "\"" + column + "\"", false});
    index.physical = context.catalog.uniquePhysicalName(reportName(owner, key.name));
    context.db.exec("CREATE UNIQUE INDEX " + quoteSqlName(index.physical) + " ON " +
                    quoteSqlName(table.physical) + "(" + physicalList(table, key.columns) + ")");
    context.catalog.addIndex(index);
    context.catalog.addUniqueKey(index.physical, reportName(owner, key.name));
    // Primary key columns are never NULL.
    if (key.type == 'U')
        addPartlyNullIndex(context, table.physical, index.physical,
                           physicalColumns(table, key.columns), reportName(owner, key.name));
    key.indexName = index.name;
    key.indexCreated = true;
    key.enforcer = index.physical;
}

void addKey(ExecutionContext& context, const TableInfo& table, ConstraintInfo& key,
            ExistingRows rows) {
    if (rows == ExistingRows::None) {
        provideKeyIndex(context, table, key);
        return;
    }
    const std::string physical = quoteSqlName(table.physical);
    if (key.type == 'P') {
        std::string anyNull;
        for (const auto& column : key.columns)
            appendItem(anyNull, quoteSqlName(table.column(column)->physical) + " IS NULL", " OR ");
        if (exists(context, "SELECT 1 FROM " + physical + " WHERE " + anyNull + " LIMIT 1"))
            throw EngineError(ErrorKind::ColumnHasNulls);
    }
    std::string allNull;
    for (const auto& column : key.columns)
        appendItem(allNull, quoteSqlName(table.column(column)->physical) + " IS NULL", " AND ");
    if (exists(context, "SELECT 1 FROM " + physical + " WHERE NOT (" + allNull + ") GROUP BY " +
                            physicalList(table, key.columns) + " HAVING COUNT(*) > 1 LIMIT 1"))
        throw EngineError(key.type == 'P' ? ErrorKind::PrimaryKeyInvalid
                                          : ErrorKind::UniqueKeyInvalid,
                          {reportName(table.owner, key.name)});
    provideKeyIndex(context, table, key);
}

void createForeignKeyTriggers(ExecutionContext& context, const TableInfo& child,
                              const TableInfo& parent, const ConstraintInfo& key) {
    const std::string base = "fk:" + reportName(key.owner, key.name);
    std::string childPresent, childMatchesNew, childMatchesOld, parentChanged;
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        const std::string c = quoteSqlName(child.column(key.columns[i])->physical);
        const std::string p = quoteSqlName(parent.column(key.referencedColumns[i])->physical);
        const std::string both = i ? " AND " : "";
        childPresent += both + "NEW." + c + " IS NOT NULL";
        childMatchesNew += both + p + " = NEW." + c;
        childMatchesOld += both + c + " = OLD." + p;
        appendItem(parentChanged, std::string("NEW.") + p + " IS NOT OLD." + p, " OR ");
    }
    const std::string childTable = quoteSqlName(child.physical);
    const std::string parentTable = quoteSqlName(parent.physical);
    const std::string parentMissing = childPresent + " AND NOT EXISTS (SELECT 1 FROM " +
                                      parentTable + " WHERE " + childMatchesNew + ")";
    const std::string childFound =
        "EXISTS (SELECT 1 FROM " + childTable + " WHERE " + childMatchesOld + ")";
    const std::string notFound =
        raiseErrorSql(ErrorKind::ParentKeyNotFound, {reportName(key.owner, key.name)});
    const std::string found =
        raiseErrorSql(ErrorKind::ChildRecordFound, {reportName(key.owner, key.name)});
    std::string childColumns, parentColumns;
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        appendItem(childColumns, quoteSqlName(child.column(key.columns[i])->physical));
        appendItem(parentColumns, quoteSqlName(parent.column(key.referencedColumns[i])->physical));
    }
    context.db.exec("CREATE TRIGGER " + quoteSqlName(base + ":ci") + " BEFORE INSERT ON " +
                    childTable + " WHEN " + parentMissing + " BEGIN SELECT " + notFound + "; END");
    context.db.exec("CREATE TRIGGER " + quoteSqlName(base + ":cu") + " BEFORE UPDATE OF " +
                    childColumns + " ON " + childTable + " WHEN " + parentMissing +
                    " BEGIN SELECT " + notFound + "; END");
    context.db.exec("CREATE TRIGGER " + quoteSqlName(base + ":pd") + " BEFORE DELETE ON " +
                    parentTable + " WHEN " + childFound + " BEGIN SELECT " + found + "; END");
    context.db.exec("CREATE TRIGGER " + quoteSqlName(base + ":pu") + " BEFORE UPDATE OF " +
                    parentColumns + " ON " + parentTable + " WHEN (" + parentChanged + ") AND " +
                    childFound + " BEGIN SELECT " + found + "; END");
}

void addForeignKey(ExecutionContext& context, const TableInfo& child, ConstraintInfo& key,
                   ExistingRows rows) {
    auto parent = context.catalog.findTable(key.referencedOwner, key.referencedTable);
    if (rows == ExistingRows::None) {
        createForeignKeyTriggers(context, child, *parent, key);
        return;
    }
    const std::vector<std::string>& referenced = key.referencedColumns;
    std::string orphan = "SELECT 1 FROM " + quoteSqlName(child.physical) + " AS child WHERE ";
    std::string match;
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        const std::string c = "child." + quoteSqlName(child.column(key.columns[i])->physical);
        orphan += c + " IS NOT NULL AND ";
        appendItem(match, quoteSqlName(parent->column(referenced[i])->physical) + " = " + c,
                   " AND ");
    }
    orphan += "NOT EXISTS (SELECT 1 FROM " + quoteSqlName(parent->physical) + " WHERE " + match +
              ") LIMIT 1";
    if (exists(context, orphan))
        throw EngineError(ErrorKind::ParentKeysMissing, {reportName(key.owner, key.name)});
    createForeignKeyTriggers(context, child, *parent, key);
}

} // namespace

std::vector<std::string> constraintNames(ExecutionContext& context, const std::string& owner,
                                         const std::vector<BoundConstraint>& constraints) {
    std::vector<std::size_t> textOrder(constraints.size());
    std::vector<std::string> reserved;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        textOrder[i] = i;
        if (constraints[i].writtenName)
            reserved.push_back(*constraints[i].writtenName);
    }
    std::sort(textOrder.begin(), textOrder.end(), [&](std::size_t a, std::size_t b) {
        return constraints[a].textOrder < constraints[b].textOrder;
    });
    std::vector<std::string> names(constraints.size());
    for (const std::size_t i : textOrder) {
        if (constraints[i].writtenName) {
            names[i] = *constraints[i].writtenName;
            continue;
        }
        names[i] = context.catalog.nextSystemName(owner, reserved);
        reserved.push_back(names[i]);
    }
    return names;
}

std::string notNullCondition(const std::string& column) {
    return "\"" + column + "\" IS NOT NULL";
}

void addConstraint(ExecutionContext& context, const TableInfo& table, const BoundConstraint& bound,
                   const std::string& name, const std::string& parentKeyName, ExistingRows rows) {
    ConstraintInfo key;
    key.owner = table.owner;
    key.name = name;
    key.type = bound.type;
    key.table = table.name;
    key.generatedName = !bound.writtenName;
    key.columns = bound.columns;
    switch (bound.type) {
    case 'C':
        if (!bound.notNull) {
            key.searchCondition = bound.searchCondition;
            addCheckConstraint(context, table, *bound.definition->condition, key);
            break;
        }
        key.searchCondition = notNullCondition(key.columns[0]);
        if (rows == ExistingRows::Possible &&
            exists(context, "SELECT 1 FROM " + quoteSqlName(table.physical) + " WHERE " +
                                quoteSqlName(table.column(key.columns[0])->physical) +
                                " IS NULL LIMIT 1"))
            throw EngineError(ErrorKind::NullsFound, {reportName(table.owner, name)});
        break;
    case 'R':
        key.referencedColumns = bound.referencedColumns;
        key.referencedOwner = bound.parentOwner;
        key.referencedConstraint = parentKeyName;
        key.referencedTable = bound.parentTable;
        addForeignKey(context, table, key, rows);
        break;
    default:
        addKey(context, table, key, rows);
        break;
    }
    context.catalog.addConstraint(key);
}

void addConstraints(ExecutionContext& context, const TableInfo& table,
                    const std::vector<BoundConstraint>& constraints) {
    const std::vector<std::string> names = constraintNames(context, table.owner, constraints);
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        const BoundConstraint& constraint = constraints[i];
        context.catalog.forget();
        auto current = context.catalog.findTable(table.owner, table.name);
        addConstraint(context, *current, constraint, names[i],
                      constraint.parentKeyInStatement ? names[*constraint.parentKeyInStatement]
                                                      : constraint.parentKeyName);
    }
}

void dropForeignKeyTriggers(ExecutionContext& context, const ConstraintInfo& foreignKey) {
    const std::string base = "fk:" + reportName(foreignKey.owner, foreignKey.name);
    for (const char* suffix : {":ci", ":cu", ":pd", ":pu"})
        context.db.exec("DROP TRIGGER IF EXISTS " + quoteSqlName(base + suffix));
}

void dropConstraint(ExecutionContext& context, const TableInfo& table,
                    const ConstraintInfo& constraint) {
    if (constraint.type == 'P' || constraint.type == 'U') {
        for (const auto& reference :
             context.catalog.referencingKeys(constraint.owner, constraint.name)) {
            dropForeignKeyTriggers(context, reference);
            context.catalog.removeConstraint(reference.owner, reference.name);
        }
        const auto index = context.catalog.findIndex(table.owner, constraint.indexName);
        if (constraint.indexCreated && index) {
            context.db.exec("DROP INDEX IF EXISTS " + quoteSqlName(index->physical));
            dropPartlyNullIndex(context, index->physical);
            context.catalog.removeIndex(index->owner, index->name);
        } else if (index && constraint.enforcer == index->physical) {
            context.catalog.addUniqueKey(index->physical, reportName(index->owner, index->name));
            renamePartlyNullIndex(context, index->physical, reportName(index->owner, index->name));
        } else {
            context.db.exec("DROP INDEX IF EXISTS " + quoteSqlName(constraint.enforcer));
            dropPartlyNullIndex(context, constraint.enforcer);
            context.catalog.removeUniqueKey(constraint.enforcer);
        }
    } else if (constraint.type == 'R') {
        dropForeignKeyTriggers(context, constraint);
    } else {
        dropCheckGuard(context, constraint);
    }
    context.catalog.removeConstraint(constraint.owner, constraint.name);
}

} // namespace dbupdate::embedded
