// A logged-in session: runs Oracle statements inside its transaction, each one atomic.
#pragma once

#include "Session.h"
#include "SessionRegistry.h"
#include "SessionTransaction.h"
#include "StreamingCursor.h"
#include "embedded/bind/BindContext.h"
#include "embedded/bind/BoundStatement.h"
#include "embedded/catalog/Catalog.h"
#include "embedded/error/OracleError.h"
#include "embedded/functions/SessionState.h"
#include "embedded/parse/SyntaxTree.h"
#include "embedded/storage/SqliteDatabase.h"
#include "platform/FileLock.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace dbupdate::embedded {

struct QueryResult;
struct StatementOutcome;
class SqliteError;

class EngineSession : public Session, private ReadOwner {
public:
    // Takes ownership of the open connection; registers the engine's functions and views on it.
    EngineSession(std::unique_ptr<SqliteDatabase> db, std::string user);
    // Reads an open cursor's remaining rows into it first, so the cursor outlives the session;
    // then rolls back what was not committed.
    ~EngineSession() override;
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    void execute(std::string_view sql) override;
    std::unique_ptr<ResultCursor> query(std::string_view sql) override;
    const std::string& user() const override { return state_.user; }
    std::int64_t rowsChanged() const override { return rowsChanged_; }
    bool lockForUpgrade(std::chrono::milliseconds wait) override;
    void setAutocommit(bool on) override;
    void cancel() noexcept override { cancelRequested_.store(true); }

    // Prepares a connection for the engine (timeouts, durability); used before logon too.
    static void configure(SqliteDatabase& db);

private:
    // Holds the write lock for as long as the changes it guards: to the end of the statement,
    // or of the transaction the statement leaves open.
    QueryResult run(const Statement& statement);
    StatementOutcome runStatement(const Statement& statement);
    // `select` is a query that draws no sequence numbers.
    std::unique_ptr<ResultCursor> openCursor(const Statement& select);
    // Fixes SYSDATE for the statement about to run and forgets the last one's NEXTVAL references.
    void beginStatement();
    void controlTransaction(const BoundTransactionControl& control);
    void applySetting(const BoundSessionSetting& setting);
    // Ends the read of the cursor still open, if any, keeping its rows in the cursor.
    void closeOpenCursor() noexcept;
    void endRead(StreamingCursor& cursor, ReadEnd end) noexcept override;
    void finishSequences();
    void recoverSequences(bool insideTransaction);
    // Undoes a failed statement: only itself inside the open transaction.
    void undo(bool insideTransaction) noexcept;
    EngineError translate(const SqliteError& error) override;
    // How long a statement waits for another session's write: DDL_LOCK_TIMEOUT for a definition
    // when it is set, else the busy timeout.
    std::chrono::milliseconds lockWait(bool definition) const;
    // Between binding and running: the registry's rows copied for the V$ views the bound
    // statement reads, inside its transaction.
    void readSessionViews(const BindContext& bound);
    // After a write the open transaction keeps: its table shown as locked by this session.
    void noteWrittenTable(const std::optional<SessionRegistry::TableKey>& table);
    void publishLockedTables() noexcept;
    // Asked now and then while SQLite steps: whether a cancel wants the statement stopped.
    static bool stopWhenCancelled(void* session);

    SessionState state_;
    std::unique_ptr<SqliteDatabase> db_;
    Catalog catalog_;
    SessionTransaction transaction_;
    bool autocommit_ = false;
    std::int64_t rowsChanged_ = 0;
    bool readsOwnTransaction_ = false;      // the open cursor began the read transaction
    StreamingCursor* openCursor_ = nullptr; // the cursor whose read is in progress
    std::filesystem::path upgradeLockFile_; // beside the database file
    std::optional<platform::FileLock> upgradeLock_;
    std::optional<std::chrono::seconds> ddlLockTimeout_;
    std::unique_ptr<SessionRegistry> registry_;
    std::set<SessionRegistry::TableKey> lockedTables_; // written by the open transaction
    std::atomic<bool> cancelRequested_ = false;
    bool statementRunning_ = false; // a statement's own work, which a cancel may stop
};

} // namespace dbupdate::embedded
