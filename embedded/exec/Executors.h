// The executor of each statement kind; each runs inside the statement's transaction.
#pragma once

#include "ExecutionContext.h"
#include "embedded/bind/BoundStatement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

struct QueryResult {
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

// A top-level query planned, prepared and bound, not yet stepped. The statement stays owned
// by the connection's cache; the caller resets it when done.
struct PreparedSelect {
    std::vector<std::string> columns;
    SqliteStatement* statement = nullptr;
};

PreparedSelect prepareSelect(ExecutionContext& context, const BoundSelect& select);
// Steps to the next row and reads it as text; false at the end. Throws SqliteError.
bool readRow(SqliteStatement& statement, std::vector<std::optional<std::string>>& row);
// The value in `column` of the row `statement` stands on, as text; nullopt for NULL.
std::optional<std::string> fieldText(const SqliteStatement& statement, int column);
QueryResult runSelect(ExecutionContext& context, const BoundSelect& select);
// Each returns how many rows it inserted, updated or deleted (not counting what triggers did);
// an INSERT or UPDATE fills in its trigger rows' values as it writes them.
std::int64_t runInsert(ExecutionContext& context, BoundInsert& insert);
std::int64_t runUpdate(ExecutionContext& context, BoundUpdate& update);
std::int64_t runDelete(ExecutionContext& context, BoundDelete& remove);
std::int64_t runMerge(ExecutionContext& context, BoundMerge& merge);
void runCreateTable(ExecutionContext& context, const BoundCreateTable& create);
void runAlterTable(ExecutionContext& context, const BoundAlterTable& alter);
void runDrop(ExecutionContext& context, const BoundDrop& drop);
void runCreateIndex(ExecutionContext& context, const BoundCreateIndex& create);
void runCreateSequence(ExecutionContext& context, const BoundCreateSequence& create);
void runAlterSequence(ExecutionContext& context, const BoundAlterSequence& alter);
void runTruncate(ExecutionContext& context, const BoundTruncate& truncate);
void runCreateView(ExecutionContext& context, const BoundCreateView& create);
void runBlock(ExecutionContext& context, const BoundBlock& block);
// False when the trigger was stored INVALID (its body refers to something missing).
bool runCreateTrigger(ExecutionContext& context, const BoundCreateTrigger& create);

// What running a bound statement gave.
struct StatementOutcome {
    QueryResult result;           // a query's rows
    std::int64_t rowsChanged = 0; // rows inserted, updated or deleted
    bool triggerStored = true;    // false: CREATE TRIGGER stored it INVALID
    bool viewStored = true;       // false: CREATE FORCE VIEW stored it INVALID
    // The table an INSERT, UPDATE or DELETE wrote: owner, name.
    std::optional<std::pair<std::string, std::string>> writtenTable;
};

// Runs any bound statement but COMMIT, ROLLBACK, SAVEPOINT and ALTER SESSION.
StatementOutcome runStatement(ExecutionContext& context, BoundStatement& statement);

} // namespace dbupdate::embedded
