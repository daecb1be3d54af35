// Columns set unused: kept in SQLite, absent from the catalogue, until DROP UNUSED COLUMNS.
#include "UnusedColumns.h"

#include "common/AsciiCase.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

std::vector<std::string> physicalColumns(ExecutionContext& context, const TableInfo& table) {
    std::vector<std::string> names;
    auto rows = context.db.query("SELECT name FROM pragma_table_info(?1)", table.physical);
    while (rows.step())
        names.push_back(rows->columnText(0));
    return names;
}

} // namespace

void hideColumn(ExecutionContext& context, const TableInfo& table, const ColumnInfo& column) {
    // A catalogue column's SQLite name holds only letters, digits, '_', '$' and '#': one with a
    // space is never taken by a column added later.
    const std::vector<std::string> taken = physicalColumns(context, table);
    std::string hidden;
    for (int number = 1;; ++number) {
        hidden = "unused " + std::to_string(number) + " " + column.physical;
        if (std::none_of(taken.begin(), taken.end(), [&](const std::string& name) {
                return equalsIgnoringAsciiCase(name, hidden);
            }))
            break;
    }
    context.db.exec("ALTER TABLE " + quoteSqlName(table.physical) + " RENAME COLUMN " +
                    quoteSqlName(column.physical) + " TO " + quoteSqlName(hidden));
}

std::vector<std::string> unusedColumns(ExecutionContext& context, const TableInfo& table) {
    std::vector<std::string> unused;
    for (const std::string& name : physicalColumns(context, table)) {
        const bool listed =
            std::any_of(table.columns.begin(), table.columns.end(), [&](const ColumnInfo& column) {
                return equalsIgnoringAsciiCase(column.physical, name);
            });
        if (!listed)
            unused.push_back(name);
    }
    return unused;
}

} // namespace dbupdate::embedded
