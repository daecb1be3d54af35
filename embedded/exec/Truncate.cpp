// Runs TRUNCATE TABLE: removes every row at once.
#include "Executors.h"
#include "embedded/storage/SqlText.h"

#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

void runTruncate(ExecutionContext& context, const BoundTruncate& truncate) {
    const TableInfo& table = *truncate.table;
    // Only the table's keys on itself can reference it (the binder refused any other): their
    // delete guard would refuse rows whose children go in the same statement, so it steps
    // aside meanwhile.
    std::vector<std::pair<std::string, std::string>> guards; // name, creation SQL
    {
        auto find = context.db.query("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' "
                                     "AND tbl_name = ?1 AND name LIKE 'fk:%:pd'",
                                     table.physical);
        while (find.step())
            guards.emplace_back(find->columnText(0), find->columnText(1));
    }
    for (const auto& guard : guards)
        context.db.exec("DROP TRIGGER " + quoteSqlName(guard.first));
    context.db.exec("DELETE FROM " + quoteSqlName(table.physical));
    for (const auto& guard : guards)
        context.db.exec(guard.second);
}

} // namespace dbupdate::embedded
