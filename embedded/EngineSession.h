// A logged-in session: runs each Oracle statement as one SQLite transaction.
#pragma once

#include "Catalog.h"
#include "Database.h"
#include "OracleError.h"
#include "SessionState.h"
#include "SqliteDatabase.h"
#include "SyntaxTree.h"
#include "platform/SystemCalls.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace dbupdate::embedded {

struct QueryResult;
class SqliteError;
class StreamingCursor;

class EngineSession : public Session {
public:
    // Takes ownership of the open connection; registers the engine's functions and views on it.
    EngineSession(std::unique_ptr<SqliteDatabase> db, std::string user);
    // Reads an open cursor's remaining rows into it first, so the cursor outlives the session.
    ~EngineSession() override;
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    void execute(std::string_view sql) override;
    std::unique_ptr<ResultCursor> query(std::string_view sql) override;
    const std::string& user() const override { return state_.user; }
    bool lockForUpgrade(std::chrono::milliseconds wait) override;

    // Prepares a connection for the engine (timeouts, durability); used before logon too.
    static void configure(SqliteDatabase& db);

private:
    friend class StreamingCursor;

    QueryResult run(const Statement& statement);
    std::unique_ptr<ResultCursor> openCursor(const Select& select);
    // Ends the read of the cursor still open, if any, keeping its rows in the cursor.
    void closeOpenCursor() noexcept;
    // Called by the open cursor once it has reset its statement.
    void endRead(StreamingCursor& cursor, bool failed) noexcept;
    void finishSequences();
    void recoverSequences();
    OracleError translate(const SqliteError& error);
    // Waits the busy timeout for a running upgrade to end; nullopt while this session holds it.
    std::optional<platform::FileLock> lockForWrite();

    SessionState state_;
    std::unique_ptr<SqliteDatabase> db_;
    Catalog catalog_;
    StreamingCursor* openCursor_ = nullptr; // the cursor whose read is in progress
    std::filesystem::path upgradeLockFile_; // beside the database file
    std::optional<platform::FileLock> upgradeLock_;
};

} // namespace dbupdate::embedded
