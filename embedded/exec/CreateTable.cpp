// Runs CREATE TABLE: the SQLite table, its catalogue rows and its constraints, or a copy (AS
// SELECT).
#include "Constraints.h"
#include "Executors.h"
#include "QueryText.h"
#include "TableColumns.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

constexpr std::int64_t defaultInitialExtent = 65536;
constexpr std::int64_t unlimitedExtents = 2147483645;

void createPhysicalTable(ExecutionContext& context, const TableInfo& table) {
    std::string columns;
    for (const auto& column : table.columns)
        appendItem(columns, physicalDeclaration(column));
    context.db.exec("CREATE TABLE " + quoteSqlName(table.physical) + "(" + columns + ")");
}

void registerTable(ExecutionContext& context, const TableInfo& table,
                   const BoundCreateTable& create) {
    const PhysicalAttributes& physical = create.syntax->physical;
    context.catalog.addTable(
        table, create.tablespace, physical.initialExtent.value_or(defaultInitialExtent),
        physical.maxExtents.value_or(unlimitedExtents), physical.logging.value_or(true));
}

// The rows of the query: a table's columns copied as they are stored, other values converted
// to their column's type, as an INSERT stores them.
std::string copiedRows(const TableInfo& table, const BoundCreateTable& create) {
    const auto& asStored = create.copiedAsStored;
    if (std::all_of(asStored.begin(), asStored.end(), [](bool stored) { return stored; }))
        return queryText(*create.asSelect, false);
    std::string values;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const std::string selected = "c" + std::to_string(i + 1);
        appendItem(values, asStored[i] ? selected
                                       : storedValue(table, table.columns[i], selected,
                                                     NullCheck::Nullable, false));
    }
    return "SELECT " + values + " FROM (" + queryText(*create.asSelect, true) + ")";
}

// CREATE TABLE new AS SELECT: the selected rows copied, NOT NULL kept.
void createAsSelect(ExecutionContext& context, const TableInfo& table,
                    const BoundCreateTable& create) {
    createPhysicalTable(context, table);
    registerTable(context, table, create);
    std::string columns;
    for (const auto& column : table.columns)
        appendItem(columns, quoteSqlName(column.physical));
    context.db.run("INSERT INTO " + quoteSqlName(table.physical) + "(" + columns + ") " +
                       copiedRows(table, create),
                   create.bindings);
    if (context.db.changes() > 0)
        context.catalog.markSegmentCreated(table.owner, table.name);
    for (const auto& name : create.notNullColumns) {
        // An outer join can give a NOT NULL column NULLs; the copy then fails, not the key.
        const ColumnInfo* column = table.column(name);
        if (context.db
                .query("SELECT 1 FROM " + quoteSqlName(table.physical) + " WHERE " +
                       quoteSqlName(column->physical) + " IS NULL LIMIT 1")
                .step())
            throw EngineError(ErrorKind::InsertNull, {table.quotedColumn(name)});
        ConstraintInfo check;
        check.owner = table.owner;
        check.name = context.catalog.nextSystemName(table.owner);
        check.type = 'C';
        check.table = table.name;
        check.columns = {name};
        check.searchCondition = notNullCondition(name);
        check.generatedName = true;
        context.catalog.addConstraint(check);
    }
}

} // namespace

void runCreateTable(ExecutionContext& context, const BoundCreateTable& create) {
    TableInfo table = create.table;
    table.physical = context.catalog.uniquePhysicalName(table.owner + "." + table.name);
    if (create.asSelect) {
        createAsSelect(context, table, create);
        return;
    }
    registerTable(context, table, create);
    // The table, its key indexes and its guards reach SQLite together at the end; until then
    // the new table has no rows for its constraints to check.
    HeldSchemaChanges held(context.db);
    createPhysicalTable(context, table);
    const std::vector<std::string> names =
        constraintNames(context, table.owner, create.constraints);
    for (std::size_t i = 0; i < create.constraints.size(); ++i) {
        const BoundConstraint& constraint = create.constraints[i];
        // A condition is tried on the SQLite table, which must be there for it.
        if (constraint.type == 'C' && !constraint.notNull)
            held.release();
        auto current = context.catalog.findTable(table.owner, table.name);
        addConstraint(context, *current, constraint, names[i],
                      constraint.parentKeyInStatement ? names[*constraint.parentKeyInStatement]
                                                      : constraint.parentKeyName,
                      ExistingRows::None);
    }
    held.release();
}

} // namespace dbupdate::embedded
