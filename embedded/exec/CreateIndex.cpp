// Runs CREATE [UNIQUE] INDEX on columns or on constant expressions (a one-row guard); a unique
// one is refused when rows already repeat a key.
#include "Executors.h"
#include "PartlyNullKeys.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

bool anyRow(ExecutionContext& context, const std::string& sql) {
    return context.db.query(sql).step();
}

} // namespace

void runCreateIndex(ExecutionContext& context, const BoundCreateIndex& create) {
    const TableInfo& table = *create.table;
    IndexInfo index = create.index;
    std::string keys;     // the SQLite index expressions
    std::string grouping; // the same, to look for duplicates
    std::string allNull;
    std::vector<std::string> columnKeys; // the keys that are plain columns
    for (const BoundIndexKey& element : create.keys) {
        // A constant expression gives every row the same key: the index admits a single row.
        std::string key = "(1)";
        if (element.column) {
            key = quoteSqlName(element.column->physical);
            columnKeys.push_back(key);
            appendItem(allNull, key + " IS NULL", " AND ");
        }
        appendItem(keys, key + (element.descending ? " DESC" : ""));
        appendItem(grouping, key);
    }
    const std::string physicalTable = quoteSqlName(table.physical);
    if (index.unique &&
        anyRow(context, "SELECT 1 FROM " + physicalTable +
                            (allNull.empty() ? "" : " WHERE NOT (" + allNull + ")") + " GROUP BY " +
                            grouping + " HAVING COUNT(*) > 1 LIMIT 1"))
        throw EngineError(ErrorKind::UniqueIndexDuplicates);
    index.physical = context.catalog.uniquePhysicalName(index.owner + "." + index.name);
    // The catalogue rows go in before SQLite re-prepares its statements for the new index.
    HeldSchemaChanges held(context.db);
    context.db.exec(std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                    quoteSqlName(index.physical) + " ON " + physicalTable + "(" + keys + ")");
    context.catalog.addIndex(index);
    if (index.unique) {
        context.catalog.addUniqueKey(index.physical, index.owner + "." + index.name);
        if (columnKeys.size() == create.keys.size())
            addPartlyNullIndex(context, table.physical, index.physical, columnKeys,
                               index.owner + "." + index.name);
    }
    held.release();
}

} // namespace dbupdate::embedded
