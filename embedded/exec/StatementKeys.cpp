// Unique keys checked at the end of a statement, as Oracle checks them, not row by row.
#include "StatementKeys.h"

#include "embedded/error/EngineError.h"
#include "embedded/storage/SqliteError.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

namespace {

// Name and creation SQL of each unique index of the table.
std::vector<std::pair<std::string, std::string>> uniqueIndexes(ExecutionContext& context,
                                                               const TableInfo& table) {
    auto find = context.db.query(
        "SELECT m.name, m.sql FROM sqlite_master AS m JOIN pragma_index_list(?1) AS il "
        "ON il.name = m.name WHERE m.type = 'index' AND il.\"unique\" = 1 AND m.sql IS NOT NULL",
        table.physical);
    std::vector<std::pair<std::string, std::string>> indexes;
    while (find.step())
        indexes.emplace_back(find->columnText(0), find->columnText(1));
    return indexes;
}

// Sets the table's unique indexes aside, runs `change`, and builds them again over its result:
// the first one the result breaks is ORA-00001 of its key.
void runWithKeysAside(ExecutionContext& context, const TableInfo& table,
                      const std::function<void()>& change) {
    const auto indexes = uniqueIndexes(context, table);
    for (const auto& [name, sql] : indexes)
        context.db.exec("DROP INDEX " + quoteSqlName(name));
    change();
    for (const auto& [name, sql] : indexes) {
        try {
            context.db.exec(sql);
        } catch (const SqliteError& error) {
            if (!error.isUniqueViolation())
                throw;
            const auto key = context.catalog.uniqueKeyName(name);
            if (!key)
                throw;
            throw EngineError(ErrorKind::UniqueViolated, {*key});
        }
    }
}

// Runs `change`: false when only a unique index refused it (its own changes are undone), true
// when it went through; any other failure goes on to the caller.
bool ranWithinUniqueIndexes(const std::function<void()>& change) {
    try {
        change();
        return true;
    } catch (const SqliteError& error) {
        if (!error.isUniqueViolation())
            throw;
    }
    return false;
}

} // namespace

void runWithStatementKeys(ExecutionContext& context, const TableInfo& table,
                          const std::function<void()>& change) {
    if (ranWithinUniqueIndexes(change))
        return;
    // The failed attempt has undone its own changes; the statement's transaction goes on.
    runWithKeysAside(context, table, change);
}

void runNamingViolatedKey(ExecutionContext& context, const TableInfo& table,
                          const std::function<void()>& change) {
    if (ranWithinUniqueIndexes(change))
        return;
    // The second run is only a probe: its rows and the numbers its NEXTVALs draw are undone.
    const SessionState drawn = context.state;
    context.db.exec("SAVEPOINT key_probe");
    std::exception_ptr outcome;
    try {
        runWithKeysAside(context, table, change);
    } catch (...) {
        outcome = std::current_exception();
    }
    context.db.exec("ROLLBACK TO key_probe; RELEASE key_probe");
    context.state = drawn;
    if (outcome)
        std::rethrow_exception(outcome);
    throw EngineError(ErrorKind::Internal, {"unique key", table.name});
}

} // namespace dbupdate::embedded
