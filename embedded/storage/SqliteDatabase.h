// One SQLite connection with a cache of prepared statements; owns the sqlite3 handle.
#pragma once

#include "SqliteStatement.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;

namespace dbupdate::embedded {

class SqliteRows;

class SqliteDatabase {
public:
    // Opens an existing file read-write (create=false) or creates it. Throws SqliteError.
    SqliteDatabase(const std::filesystem::path& file, bool create);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs one or more statements without results; while a HeldSchemaChanges is open, only
    // queues them.
    void exec(std::string_view sql);

    // A cached prepared statement, reset and ready to bind. Stays owned by the cache.
    SqliteStatement& prepare(const std::string& sql);

    // Runs the cached statement `sql` with `arguments` bound to ?1, ?2, … (see
    // SqliteStatement::bindAll), discarding any rows; the statement is reset afterwards.
    template <class... Arguments> void run(const std::string& sql, const Arguments&... arguments);

    // The rows of the cached statement `sql` with `arguments` bound to ?1, ?2, …; the statement
    // is reset when the rows go out of scope.
    template <class... Arguments>
    SqliteRows query(const std::string& sql, const Arguments&... arguments);

    // Rolls back the open transaction, if any; never throws.
    void rollback() noexcept;

    // Empties an overgrown cache; only call when no cached statement is in use.
    void trimCache();

    // How long a statement waits for another connection's write lock before SQLITE_BUSY. The
    // lock is tried again every millisecond, so that a writer waiting behind a run of short
    // transactions gets in between two of them.
    void setBusyWait(std::chrono::milliseconds wait);
    // Asks `stopWanted(context)` every thousand or so SQLite instructions; when it answers true
    // while only queries are stepping, the query fails (SqliteFailure::Interrupted). A write, or
    // a transaction's own statement, is never stopped half-way: SQLite would then roll back the
    // whole transaction.
    void stopQueriesWhen(bool (*stopWanted)(void* context), void* context);

    // Rows changed by the last statement.
    std::int64_t changes() const;
    // Changes with every transaction another connection commits to the main database, and
    // never with this connection's own.
    std::int64_t dataVersion();
    // Whether SQLite holds a table, view or index of that name (in any of its schemas, without
    // regard to ASCII case, as it compares names). SQLite looks it up in its own name hashes,
    // so it costs the same whatever the number of objects.
    bool hasSchemaObject(const std::string& name);
    // Whether a transaction is open (SQLite rolls one back by itself after some failures).
    bool inTransaction() const;
    // How long a statement waits for another connection's lock before failing as busy.
    void setBusyTimeout(std::chrono::milliseconds wait);
    // The main database's file; empty for an in-memory database.
    std::filesystem::path fileName() const;
    sqlite3* handle() const { return db_; }

private:
    friend class HeldSchemaChanges;

    static int retryBusy(void* database, int attempt);

    sqlite3* db_ = nullptr;
    std::chrono::milliseconds busyWait_{0};
    std::chrono::steady_clock::time_point busySince_;
    bool (*stopWanted_)(void*) = nullptr;
    void* stopContext_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
    std::string* heldSchemaChanges_ = nullptr;
};

// Queues what exec() runs until release(), so that the catalogue statements of one DDL are
// prepared once rather than again after each of its SQLite schema changes: SQLite re-prepares
// every statement of the connection after one. The caller reads nothing the queued statements
// create before releasing them; what is still queued when the scope ends goes with the failed
// statement.
class HeldSchemaChanges {
public:
    explicit HeldSchemaChanges(SqliteDatabase& db);
    ~HeldSchemaChanges();
    HeldSchemaChanges(const HeldSchemaChanges&) = delete;
    HeldSchemaChanges& operator=(const HeldSchemaChanges&) = delete;

    // Runs the queued statements in order; exec() runs at once from then on.
    void release();

private:
    SqliteDatabase& db_;
    std::string queued_;
};

// Resets a cached statement when the scope ends, so it never holds a read open.
class StatementReset {
public:
    explicit StatementReset(SqliteStatement& statement) : statement_(statement) {}
    ~StatementReset() { statement_.reset(); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    SqliteStatement& statement_;
};

// The rows of one cached statement: step() to each in turn, its columns through ->. Resets the
// statement at the end of the scope, so it never holds a read open.
class SqliteRows {
public:
    explicit SqliteRows(SqliteStatement& statement) : statement_(statement), reset_(statement) {}
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // True when a row is ready; throws SqliteError on failure.
    bool step() { return statement_.step(); }
    const SqliteStatement* operator->() const { return &statement_; }
    const SqliteStatement& operator*() const { return statement_; }

private:
    SqliteStatement& statement_;
    StatementReset reset_;
};

template <class... Arguments>
void SqliteDatabase::run(const std::string& sql, const Arguments&... arguments) {
    auto& statement = prepare(sql);
    StatementReset reset(statement);
    statement.bindAll(arguments...).run();
}

template <class... Arguments>
SqliteRows SqliteDatabase::query(const std::string& sql, const Arguments&... arguments) {
    auto& statement = prepare(sql);
    statement.bindAll(arguments...);
    return SqliteRows(statement);
}

// Double-quotes an SQLite identifier.
std::string quoteSqlName(std::string_view name);
// Single-quotes an SQLite text literal; one holding a NUL byte is written as hex cast to text.
std::string quoteSqlText(std::string_view text);

} // namespace dbupdate::embedded
