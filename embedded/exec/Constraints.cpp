// Creating and dropping constraints, shared by CREATE TABLE, ALTER TABLE and DROP.
#include "Constraints.h"

#include "CheckConstraints.h"
#include "PartlyNullKeys.h"
#include "embedded/bind/ColumnList.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlFunctions.h"
#include "embedded/storage/SqlText.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

using Type = ConstraintDefinition::Type;

std::string reportName(const std::string& owner, const std::string& name) {
    return owner + "." + name;
}

std::vector<std::string> columnNames(const TableInfo& table, const std::vector<Identifier>& names) {
    std::vector<std::string> columns;
    for (const ColumnInfo* column : bindColumnList(table, names))
        columns.push_back(column->name);
    return columns;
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
    if (context.catalog.findIndex(owner, key.name))
        throw EngineError(ErrorKind::NameInUse);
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
    for (const auto& column : key.columns)
        if (table.column(column)->type.isLong())
            throw EngineError(ErrorKind::LongKeyColumn);
    for (const auto& existing : table.constraints) {
        if (key.type == 'P' && existing.type == 'P')
            throw EngineError(ErrorKind::SecondPrimaryKey);
        if ((existing.type == 'P' || existing.type == 'U') &&
            sameSet(existing.columns, key.columns))
            throw EngineError(ErrorKind::KeyExists);
    }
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

bool compatible(const ColumnType& a, const ColumnType& b) {
    auto family = [](const ColumnType& type) {
        if (type.isNumeric())
            return 0;
        if (type.isText())
            return 1;
        return type.kind == ColumnType::Kind::Date ? 2 : 3;
    };
    return family(a) == family(b);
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

void addForeignKey(ExecutionContext& context, const TableInfo& child,
                   const ConstraintDefinition& definition, ConstraintInfo& key, ExistingRows rows) {
    auto parent = resolveTable(context, definition.referencedTable);
    if (parent->owner == child.owner && parent->name == child.name)
        parent = context.catalog.findTable(child.owner, child.name);
    std::vector<std::string> referenced;
    if (definition.referencedColumns.empty()) {
        const ConstraintInfo* primaryKey = parent->primaryKey();
        if (!primaryKey)
            throw EngineError(ErrorKind::NoPrimaryKeyToReference);
        referenced = primaryKey->columns;
    } else {
        referenced = columnNames(*parent, definition.referencedColumns);
    }
    if (referenced.size() != key.columns.size())
        throw EngineError(ErrorKind::ReferenceColumnCount);
    const ConstraintInfo* parentKey = nullptr;
    for (const auto& candidate : parent->constraints)
        if ((candidate.type == 'P' || candidate.type == 'U') &&
            sameSet(candidate.columns, referenced))
            parentKey = &candidate;
    if (!parentKey)
        throw EngineError(ErrorKind::NoMatchingKey);
    for (std::size_t i = 0; i < key.columns.size(); ++i)
        if (!compatible(child.column(key.columns[i])->type, parent->column(referenced[i])->type))
            throw EngineError(ErrorKind::IncompatibleKeyType);
    for (const auto& existing : child.constraints)
        if (existing.type == 'R' && existing.columns == key.columns &&
            existing.referencedConstraint == parentKey->name &&
            existing.referencedOwner == parentKey->owner)
            throw EngineError(ErrorKind::DuplicateForeignKey);
    key.referencedColumns = referenced;
    key.referencedOwner = parentKey->owner;
    key.referencedConstraint = parentKey->name;
    key.referencedTable = parent->name;

    if (rows == ExistingRows::None) {
        createForeignKeyTriggers(context, child, *parent, key);
        return;
    }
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

std::string notNullCondition(const std::string& column) {
    return "\"" + column + "\" IS NOT NULL";
}

std::string constraintName(ExecutionContext& context, const std::string& owner,
                           const std::optional<Identifier>& written,
                           const std::vector<std::string>& pending) {
    if (!written)
        return context.catalog.nextSystemName(owner, pending);
    if (context.catalog.findConstraint(owner, written->name) ||
        std::find(pending.begin(), pending.end(), written->name) != pending.end())
        throw EngineError(ErrorKind::ConstraintNameInUse, {}, written->position);
    return written->name;
}

void addConstraint(ExecutionContext& context, const TableInfo& table,
                   const ConstraintDefinition& definition, const std::string& name,
                   bool generatedName, ExistingRows rows) {
    ConstraintInfo key;
    key.owner = table.owner;
    key.name = name;
    key.table = table.name;
    key.generatedName = generatedName;
    key.columns = columnNames(table, definition.columns);
    switch (definition.type) {
    case Type::NotNull: {
        key.type = 'C';
        key.searchCondition = notNullCondition(key.columns[0]);
        const ColumnInfo* column = table.column(key.columns[0]);
        if (column->notNull)
            throw EngineError(ErrorKind::AlreadyNotNull);
        if (rows == ExistingRows::Possible &&
            exists(context, "SELECT 1 FROM " + quoteSqlName(table.physical) + " WHERE " +
                                quoteSqlName(column->physical) + " IS NULL LIMIT 1"))
            throw EngineError(ErrorKind::NullsFound, {reportName(table.owner, name)});
        break;
    }
    case Type::PrimaryKey:
    case Type::Unique:
        key.type = definition.type == Type::PrimaryKey ? 'P' : 'U';
        addKey(context, table, key, rows);
        break;
    case Type::ForeignKey:
        key.type = 'R';
        addForeignKey(context, table, definition, key, rows);
        break;
    case Type::Check:
        addCheckConstraint(context, table, definition, key);
        break;
    }
    context.catalog.addConstraint(key);
}

void dropForeignKeyTriggers(ExecutionContext& context, const ConstraintInfo& foreignKey) {
    const std::string base = "fk:" + reportName(foreignKey.owner, foreignKey.name);
    for (const char* suffix : {":ci", ":cu", ":pd", ":pu"})
        context.db.exec("DROP TRIGGER IF EXISTS " + quoteSqlName(base + suffix));
}

void dropConstraint(ExecutionContext& context, const TableInfo& table,
                    const ConstraintInfo& constraint, bool cascade) {
    if (constraint.type == 'P' || constraint.type == 'U') {
        for (const auto& reference :
             context.catalog.referencingKeys(constraint.owner, constraint.name)) {
            if (!cascade)
                throw EngineError(ErrorKind::KeyReferenced);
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
