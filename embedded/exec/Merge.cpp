// Runs a bound MERGE. The matches are decided against the rows before it: the update comes
// first and changes no column of ON, so the insert still sees which source rows matched; the
// rows the update changes are noted before it, so that DELETE WHERE removes only those.
#include "Executors.h"
#include "ExpressionText.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

constexpr const char* updatedRows = "temp.ora_merge_updated";

} // namespace

std::int64_t runMerge(ExecutionContext& context, BoundMerge& merge) {
    const std::string table = quoteSqlName(merge.target.table->physical);
    std::int64_t merged = 0;
    if (merge.update) {
        // Each target row may be updated by one source row at most.
        if (context.db
                .query("SELECT 1 FROM " + table + " WHERE " +
                           expressionText(*merge.severalMatches) + " LIMIT 1",
                       merge.bindings)
                .step())
            throw EngineError(ErrorKind::UnstableRows);
        if (merge.deleted) {
            context.db.run(
                "CREATE TEMP TABLE IF NOT EXISTS ora_merge_updated(r INTEGER PRIMARY KEY)");
            context.db.run(std::string("DELETE FROM ") + updatedRows);
            context.db.run(std::string("INSERT INTO ") + updatedRows + " SELECT rowid FROM " +
                               table + " WHERE " + expressionText(*merge.updated),
                           merge.bindings);
        }
        merged += runUpdate(context, *merge.update);
    }
    if (merge.insert)
        merged += runInsert(context, *merge.insert);
    if (merge.deleted) {
        context.db.run("DELETE FROM " + table + " WHERE rowid IN (SELECT r FROM " + updatedRows +
                           ") AND " + expressionText(*merge.deleted),
                       merge.bindings);
        context.db.run(std::string("DELETE FROM ") + updatedRows);
    }
    return merged;
}

} // namespace dbupdate::embedded
