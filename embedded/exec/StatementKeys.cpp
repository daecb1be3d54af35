// Unique keys checked at the end of a statement, as Oracle checks them, not row by row.
#include "StatementKeys.h"

#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"
#include "embedded/storage/SqliteError.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// Runs `change`: the failure when only a unique index refused it (its own changes are undone),
// nothing when it went through; any other failure goes on to the caller.
std::optional<SqliteError> uniqueFailureOf(const std::function<void()>& change) {
    try {
        change();
        return std::nullopt;
    } catch (const SqliteError& error) {
        if (!error.isUniqueViolation())
            throw;
        return error;
    }
}

// The text SQLite gives after "UNIQUE constraint failed: " when a row breaks the index whose
// key columns are `columns` (cid and name, in key order).
std::optional<std::string>
refusalText(const std::string& table, const std::string& index,
            const std::vector<std::pair<std::int64_t, std::string>>& columns) {
    constexpr std::int64_t expression = -2;
    const auto isExpression = [](const auto& column) { return column.first == expression; };
    if (std::ranges::any_of(columns, isExpression)) {
        std::string quoted = index;
        for (std::size_t at = 0; (at = quoted.find('\'', at)) != std::string::npos; at += 2)
            quoted.insert(at, 1, '\'');
        return "index '" + quoted + "'";
    }
    std::string text;
    for (const auto& [cid, name] : columns) {
        if (cid < 0)
            return std::nullopt;
        appendItem(text, table + "." + name);
    }
    return text;
}

// The unique index of `table` that SQLite's message names: the one whose exact message it
// is, when no other index of the table would give the same text.
std::optional<std::string> refusingIndex(ExecutionContext& context, const TableInfo& table,
                                         const SqliteError& error) {
    const std::string prefix = "UNIQUE constraint failed: ";
    const std::string_view message = error.what();
    if (!message.starts_with(prefix))
        return std::nullopt;
    const std::string_view named = message.substr(prefix.size());
    auto keyColumns =
        context.db.query("SELECT il.name, ii.cid, ii.name FROM pragma_index_list(?1) AS il "
                         "JOIN pragma_index_info(il.name) AS ii WHERE il.\"unique\" = 1 "
                         "ORDER BY il.name, ii.seqno",
                         table.physical);
    std::map<std::string, std::vector<std::pair<std::int64_t, std::string>>> indexes;
    while (keyColumns.step())
        indexes[keyColumns->columnText(0)].emplace_back(keyColumns->columnInt(1),
                                                        keyColumns->columnText(2));
    std::optional<std::string> found;
    for (const auto& [index, columns] : indexes) {
        if (refusalText(table.physical, index, columns) != named)
            continue;
        if (found)
            return std::nullopt;
        found = index;
    }
    return found;
}

} // namespace

void runWithStatementKeys(ExecutionContext& context, const TableInfo& table,
                          const std::function<void()>& change) {
    if (!uniqueFailureOf(change))
        return;
    // The failed attempt has undone its own changes; the statement's transaction goes on.
    runWithKeysAside(context, table, change);
}

void runNamingViolatedKey(ExecutionContext& context, const TableInfo& table,
                          const std::function<void()>& change) {
    const auto failure = uniqueFailureOf(change);
    if (!failure)
        return;
    // Rows are only added, so the row SQLite refused is a duplicate at the statement's end too.
    if (const auto index = refusingIndex(context, table, *failure))
        if (const auto key = context.catalog.uniqueKeyName(*index))
            throw EngineError(ErrorKind::UniqueViolated, {*key});
    // The message names no single key: the change runs again as a probe, whose rows and the
    // numbers its NEXTVALs draw are undone.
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
