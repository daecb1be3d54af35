// A session's open transaction across statements: its savepoints, the savepoint of the
// running statement, and the sequence numbers it drew, which no rollback gives back. The one
// place the session begins and ends SQLite transactions.
#include "SessionTransaction.h"

#include "embedded/error/EngineError.h"
#include "embedded/storage/SqliteError.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

// The transaction's beginning, so that a whole rollback keeps the write lock while the
// drawn sequence numbers are written again.
const std::string beginning = "\"ora:transaction\"";
const std::string statementSavepoint = "\"ora:statement\"";

} // namespace

void SessionTransaction::begin() {
    db_.exec("BEGIN IMMEDIATE; SAVEPOINT " + beginning);
    open_ = true;
}

void SessionTransaction::commit() {
    savepoints_.clear();
    if (!open_)
        return;
    try {
        db_.exec("COMMIT");
    } catch (const SqliteError&) {
        rollback();
        throw;
    }
    forgetState();
}

void SessionTransaction::rollback() noexcept {
    savepoints_.clear();
    if (!open_)
        return;
    try {
        db_.exec("ROLLBACK TO " + beginning);
        restoreSequences();
        db_.exec("COMMIT");
    } catch (const SqliteError&) {
        db_.rollback();
    }
    forgetState();
}

void SessionTransaction::rollbackTo(const std::string& name) {
    const auto found = std::find_if(savepoints_.rbegin(), savepoints_.rend(),
                                    [&](const auto& savepoint) { return savepoint.first == name; });
    if (found == savepoints_.rend())
        throw EngineError(ErrorKind::SavepointUnknown, {name});
    // The savepoint stays; those set after it are gone.
    savepoints_.erase(found.base(), savepoints_.end());
    if (!open_)
        return;
    db_.exec("ROLLBACK TO " + found->second);
    restoreSequences();
}

void SessionTransaction::setSavepoint(const std::string& name) {
    // A name set again moves to the newest place.
    std::erase_if(savepoints_, [&](const auto& savepoint) { return savepoint.first == name; });
    if (!open_) {
        savepoints_.emplace_back(name, beginning);
        return;
    }
    const std::string sqliteName = "\"ora:savepoint:" + std::to_string(++savepointCount_) + "\"";
    db_.exec("SAVEPOINT " + sqliteName);
    savepoints_.emplace_back(name, sqliteName);
}

void SessionTransaction::beginOwn(bool write) {
    db_.exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

void SessionTransaction::commitOwn() {
    db_.exec("COMMIT");
}

void SessionTransaction::rollbackOwn() noexcept {
    db_.rollback();
}

void SessionTransaction::beginStatement() {
    db_.exec("SAVEPOINT " + statementSavepoint);
}

void SessionTransaction::endStatement() {
    db_.exec("RELEASE " + statementSavepoint);
}

void SessionTransaction::undoStatement() noexcept {
    // Some failures (disk full, I/O) make SQLite roll back the whole transaction itself.
    if (!db_.inTransaction()) {
        forgetState();
        savepoints_.clear();
        return;
    }
    try {
        db_.exec("ROLLBACK TO " + statementSavepoint + "; RELEASE " + statementSavepoint);
    } catch (const SqliteError&) {
        rollback();
    }
}

void SessionTransaction::keepSequence(const SequenceInfo& sequence) {
    if (open_)
        sequences_.insert_or_assign({sequence.owner, sequence.name}, sequence);
}

void SessionTransaction::forgetState() {
    open_ = false;
    sequences_.clear();
}

void SessionTransaction::restoreSequences() {
    for (const auto& [key, sequence] : sequences_)
        if (catalog_.findSequence(key.first, key.second))
            catalog_.storeSequenceState(sequence);
}

} // namespace dbupdate::embedded
