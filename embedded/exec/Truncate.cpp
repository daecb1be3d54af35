// Runs TRUNCATE TABLE: removes every row at once; refused for a parent of a foreign key.
#include "Executors.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"

#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

void runTruncate(ExecutionContext& context, const Truncate& truncate) {
    auto table = resolveTable(context, truncate.table);
    // Oracle refuses even when no child row exists; a key referenced only by the table's
    // own rows does not stop it.
    for (const auto& constraint : table->constraints) {
        if (constraint.type != 'P' && constraint.type != 'U')
            continue;
        for (const auto& reference :
             context.catalog.referencingKeys(constraint.owner, constraint.name))
            if (reference.owner != table->owner || reference.table != table->name)
                throw EngineError(ErrorKind::TruncateReferenced);
    }
    // What remains are the table's own references to itself: their delete guard would
    // refuse rows whose children go in the same statement, so it steps aside meanwhile.
    std::vector<std::pair<std::string, std::string>> guards; // name, creation SQL
    {
        auto& find = context.db.prepare("SELECT name, sql FROM sqlite_master WHERE type = "
                                        "'trigger' AND tbl_name = ?1 AND name LIKE 'fk:%:pd'");
        StatementReset reset(find);
        find.bind(1, table->physical);
        while (find.step())
            guards.emplace_back(find.columnText(0), find.columnText(1));
    }
    for (const auto& guard : guards)
        context.db.exec("DROP TRIGGER " + quoteSqlName(guard.first));
    context.db.exec("DELETE FROM " + quoteSqlName(table->physical));
    for (const auto& guard : guards)
        context.db.exec(guard.second);
}

} // namespace dbupdate::embedded
