// A session's open transaction across statements: its savepoints, the savepoint of the
// running statement, and the sequence numbers it drew, which no rollback gives back. The one
// place the session begins and ends SQLite transactions.
#pragma once

#include "embedded/catalog/Catalog.h"
#include "embedded/functions/SessionState.h"
#include "embedded/storage/SqliteDatabase.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

class SessionTransaction {
public:
    SessionTransaction(SqliteDatabase& db, Catalog& catalog) : db_(db), catalog_(catalog) {}

    bool isOpen() const { return open_; }

    // Opens it with SQLite's write lock, which it holds until COMMIT or ROLLBACK: other
    // sessions read what was committed before and wait to write. Throws SqliteError.
    void begin();
    // Makes its changes durable and visible; nothing happens when none is open.
    void commit();
    // Undoes it, keeping the sequence numbers it drew. Never throws.
    void rollback() noexcept;
    // ORA-01086 for a name not established in this transaction.
    void rollbackTo(const std::string& name);
    // Needs no open transaction: one set before the first change marks the beginning.
    void setSavepoint(const std::string& name);

    // A statement's own transaction while none of the session's is open: a query's read, a
    // definition, or any statement under autocommit. `write` takes the write lock at once.
    // Throw SqliteError.
    void beginOwn(bool write);
    void commitOwn();
    void rollbackOwn() noexcept;

    // Around one statement inside the open transaction: a failed statement undoes only its
    // own changes. Throw SqliteError.
    void beginStatement();
    void endStatement();
    void undoStatement() noexcept;

    // The state a statement wrote for a sequence, to write again after a rollback.
    void keepSequence(const SequenceInfo& sequence);

private:
    void forgetState();
    void restoreSequences();

    SqliteDatabase& db_;
    Catalog& catalog_;
    bool open_ = false;
    std::int64_t savepointCount_ = 0;
    // Oracle name and SQLite savepoint, oldest first.
    std::vector<std::pair<std::string, std::string>> savepoints_;
    std::map<SessionState::SequenceKey, SequenceInfo> sequences_;
};

} // namespace dbupdate::embedded
