// A logged-in session: runs each Oracle statement as one SQLite transaction.
#pragma once

#include "Catalog.h"
#include "Database.h"
#include "OracleError.h"
#include "SessionState.h"
#include "SqliteDatabase.h"
#include "SyntaxTree.h"

#include <memory>
#include <string>

namespace dbupdate::embedded {

struct QueryResult;
class SqliteError;

class EngineSession : public Session {
public:
    // Takes ownership of the open connection; registers the engine's functions and views on it.
    EngineSession(std::unique_ptr<SqliteDatabase> db, std::string user);

    void execute(std::string_view sql) override;
    std::unique_ptr<ResultCursor> query(std::string_view sql) override;
    const std::string& user() const override { return state_.user; }

    // Prepares a connection for the engine (timeouts, durability); used before logon too.
    static void configure(SqliteDatabase& db);

private:
    QueryResult run(const Statement& statement);
    void finishSequences();
    void recoverSequences();
    OracleError translate(const SqliteError& error);

    SessionState state_;
    std::unique_ptr<SqliteDatabase> db_;
    Catalog catalog_;
};

} // namespace dbupdate::embedded
