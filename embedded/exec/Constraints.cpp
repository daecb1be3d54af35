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
    return context.db.query(sql).step();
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

// The rows present may take the key's unique index: ORA-01449, ORA-02437, ORA-02299.
void validateKey(ExecutionContext& context, const TableInfo& table, const ConstraintInfo& key) {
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
}

// A disabled key has no index of its own; DISABLE VALIDATE still checks the rows.
void addKey(ExecutionContext& context, const TableInfo& table, ConstraintInfo& key,
            ExistingRows rows) {
    if ((key.enabled || key.validated) && rows == ExistingRows::Possible)
        validateKey(context, table, key);
    if (key.enabled)
        provideKeyIndex(context, table, key);
}

// The key's index goes with it, or is left as the plain index it was before.
void removeKeyIndex(ExecutionContext& context, const TableInfo& table,
                    const ConstraintInfo& constraint) {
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
}

// What deleting a parent row does: refused while a child row refers to it (NO ACTION), the
// child rows deleted (CASCADE) or their key set to NULL (SET NULL, ORA-01407 for a NOT NULL
// column). The latter two act after the parent row is gone, so that a table referring to
// itself removes a whole tree.
std::string parentDeleteTrigger(const TableInfo& child, const TableInfo& parent,
                                const ConstraintInfo& key) {
    const std::string name = quoteSqlName("fk:" + reportName(key.owner, key.name) + ":pd");
    const std::string childTable = quoteSqlName(child.physical);
    const std::string parentTable = quoteSqlName(parent.physical);
    std::string matchesOld, setNull;
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        const std::string c = quoteSqlName(child.column(key.columns[i])->physical);
        const std::string p = quoteSqlName(parent.column(key.referencedColumns[i])->physical);
        appendItem(matchesOld, c + " = OLD." + p, " AND ");
        appendItem(setNull, c + " = NULL");
    }
    const std::string childFound =
        "EXISTS (SELECT 1 FROM " + childTable + " WHERE " + matchesOld + ")";
    if (key.deleteRule == "CASCADE")
        return "CREATE TRIGGER " + name + " AFTER DELETE ON " + parentTable +
               " BEGIN DELETE FROM " + childTable + " WHERE " + matchesOld + "; END";
    if (key.deleteRule == "SET NULL") {
        std::string refused;
        for (const auto& column : key.columns)
            if (child.column(column)->notNull)
                refused += "SELECT " +
                           raiseErrorSql(ErrorKind::UpdateNull, {child.quotedColumn(column)}) +
                           " WHERE " + childFound + "; ";
        return "CREATE TRIGGER " + name + " AFTER DELETE ON " + parentTable + " BEGIN " + refused +
               "UPDATE " + childTable + " SET " + setNull + " WHERE " + matchesOld + "; END";
    }
    return "CREATE TRIGGER " + name + " BEFORE DELETE ON " + parentTable + " WHEN " + childFound +
           " BEGIN SELECT " +
           raiseErrorSql(ErrorKind::ChildRecordFound, {reportName(key.owner, key.name)}) + "; END";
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
    context.db.exec(parentDeleteTrigger(child, parent, key));
    context.db.exec("CREATE TRIGGER " + quoteSqlName(base + ":pu") + " BEFORE UPDATE OF " +
                    parentColumns + " ON " + parentTable + " WHEN (" + parentChanged + ") AND " +
                    childFound + " BEGIN SELECT " + found + "; END");
}

std::shared_ptr<const TableInfo> parentOf(ExecutionContext& context, const ConstraintInfo& key) {
    auto parent = context.catalog.findTable(key.referencedOwner, key.referencedTable);
    if (!parent)
        throw EngineError(ErrorKind::Internal, {"parent table", key.referencedTable});
    return parent;
}

void validateForeignKey(ExecutionContext& context, const TableInfo& child, const TableInfo& parent,
                        const ConstraintInfo& key) {
    const std::vector<std::string>& referenced = key.referencedColumns;
    std::string orphan = "SELECT 1 FROM " + quoteSqlName(child.physical) + " AS child WHERE ";
    std::string match;
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        const std::string c = "child." + quoteSqlName(child.column(key.columns[i])->physical);
        orphan += c + " IS NOT NULL AND ";
        appendItem(match, quoteSqlName(parent.column(referenced[i])->physical) + " = " + c,
                   " AND ");
    }
    orphan += "NOT EXISTS (SELECT 1 FROM " + quoteSqlName(parent.physical) + " WHERE " + match +
              ") LIMIT 1";
    if (exists(context, orphan))
        throw EngineError(ErrorKind::ParentKeysMissing, {reportName(key.owner, key.name)});
}

void addForeignKey(ExecutionContext& context, const TableInfo& child, const ConstraintInfo& key,
                   ExistingRows rows) {
    if (!key.enabled && !key.validated)
        return;
    auto parent = parentOf(context, key);
    if (key.validated && rows == ExistingRows::Possible)
        validateForeignKey(context, child, *parent, key);
    if (key.enabled)
        createForeignKeyTriggers(context, child, *parent, key);
}

void validateNotNull(ExecutionContext& context, const TableInfo& table, const ConstraintInfo& key) {
    if (exists(context, "SELECT 1 FROM " + quoteSqlName(table.physical) + " WHERE " +
                            quoteSqlName(table.column(key.columns[0])->physical) +
                            " IS NULL LIMIT 1"))
        throw EngineError(ErrorKind::NullsFound, {reportName(table.owner, key.name)});
}

const char* deleteRuleName(ConstraintDefinition::DeleteRule rule) {
    switch (rule) {
    case ConstraintDefinition::DeleteRule::Cascade:
        return "CASCADE";
    case ConstraintDefinition::DeleteRule::SetNull:
        return "SET NULL";
    case ConstraintDefinition::DeleteRule::NoAction:
        break;
    }
    return "NO ACTION";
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
    // MODIFY … NOT NULL writes no constraint text: enabled and validated.
    if (bound.definition) {
        key.enabled = bound.definition->enabled;
        key.validated = bound.definition->validated;
    }
    switch (bound.type) {
    case 'C':
        if (!bound.notNull) {
            key.searchCondition = bound.searchCondition;
            addCheckConstraint(context, table, *bound.check, key);
            break;
        }
        key.searchCondition = notNullCondition(key.columns[0]);
        if (key.validated && rows == ExistingRows::Possible)
            validateNotNull(context, table, key);
        break;
    case 'R':
        key.referencedColumns = bound.referencedColumns;
        key.referencedOwner = bound.parentOwner;
        key.referencedConstraint = parentKeyName;
        key.referencedTable = bound.parentTable;
        key.deleteRule = deleteRuleName(bound.definition->deleteRule);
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
        if (constraint.enabled)
            removeKeyIndex(context, table, constraint);
    } else if (constraint.type == 'R') {
        dropForeignKeyTriggers(context, constraint);
    } else {
        dropCheckGuard(context, constraint);
    }
    context.catalog.removeConstraint(constraint.owner, constraint.name);
}

void enableConstraint(ExecutionContext& context, const TableInfo& table,
                      const ConstraintInfo& constraint, bool validate,
                      const BoundCheck* condition) {
    if (constraint.enabled && (constraint.validated || !validate))
        return;
    ConstraintInfo key = constraint;
    switch (constraint.type) {
    case 'P':
    case 'U':
        // Its unique index takes only rows that agree, validated or not.
        if (!constraint.enabled) {
            validateKey(context, table, key);
            provideKeyIndex(context, table, key);
        }
        break;
    case 'R': {
        auto parent = parentOf(context, constraint);
        if (validate)
            validateForeignKey(context, table, *parent, key);
        if (!constraint.enabled)
            createForeignKeyTriggers(context, table, *parent, key);
        break;
    }
    default:
        if (constraint.isNotNull()) {
            if (validate)
                validateNotNull(context, table, key);
        } else {
            enableCheckConstraint(context, table, *condition, constraint, validate);
        }
        break;
    }
    key.enabled = true;
    key.validated = validate;
    context.catalog.setConstraintState(key);
}

namespace {

// The rows present checked against a constraint, as enabling it with VALIDATE checks them.
void validateRowsOf(ExecutionContext& context, const TableInfo& table,
                    const ConstraintInfo& constraint, const BoundCheck* condition) {
    switch (constraint.type) {
    case 'P':
    case 'U':
        validateKey(context, table, constraint);
        break;
    case 'R':
        validateForeignKey(context, table, *parentOf(context, constraint), constraint);
        break;
    default:
        if (constraint.isNotNull())
            validateNotNull(context, table, constraint);
        else
            validateCheckConstraint(context, table, *condition, constraint);
        break;
    }
}

} // namespace

void disableConstraint(ExecutionContext& context, const TableInfo& table,
                       const ConstraintInfo& constraint, bool validate,
                       const BoundCheck* condition) {
    if (!constraint.enabled && constraint.validated == validate)
        return;
    if (validate && !constraint.validated)
        validateRowsOf(context, table, constraint, condition);
    if (!constraint.enabled) {
        ConstraintInfo key = constraint;
        key.validated = validate;
        context.catalog.setConstraintState(key);
        return;
    }
    if (constraint.type == 'P' || constraint.type == 'U') {
        // The binder refused enabled references unless they go too (CASCADE).
        for (const auto& reference :
             context.catalog.referencingKeys(constraint.owner, constraint.name)) {
            if (!reference.enabled)
                continue;
            dropForeignKeyTriggers(context, reference);
            ConstraintInfo disabled = reference;
            disabled.enabled = false;
            disabled.validated = false;
            context.catalog.setConstraintState(disabled);
        }
        removeKeyIndex(context, table, constraint);
    } else if (constraint.type == 'R') {
        dropForeignKeyTriggers(context, constraint);
    } else {
        dropCheckGuard(context, constraint);
    }
    ConstraintInfo key = constraint;
    key.enabled = false;
    key.validated = validate;
    context.catalog.setConstraintState(key);
}

void refreshSetNullRules(ExecutionContext& context, const TableInfo& child) {
    for (const auto& key : child.constraints) {
        if (key.type != 'R' || !key.enabled || key.deleteRule != "SET NULL")
            continue;
        context.db.exec("DROP TRIGGER IF EXISTS " +
                        quoteSqlName("fk:" + reportName(key.owner, key.name) + ":pd"));
        context.db.exec(parentDeleteTrigger(child, *parentOf(context, key), key));
    }
}

} // namespace dbupdate::embedded
