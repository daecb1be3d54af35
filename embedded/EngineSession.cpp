// A logged-in session: runs Oracle statements inside its transaction, each one atomic.
#include "EngineSession.h"

#include "MaterializedCursor.h"
#include "SessionClock.h"
#include "SessionTimeZone.h"
#include "StreamingCursor.h"
#include "embedded/bind/StatementBinder.h"
#include "embedded/catalog/DictionaryViews.h"
#include "embedded/error/EngineError.h"
#include "embedded/error/OracleErrorsOnly.h"
#include "embedded/exec/Executors.h"
#include "embedded/functions/SqlFunctions.h"
#include "embedded/parse/Parsers.h"
#include "embedded/storage/SqlText.h"
#include "embedded/storage/SqliteError.h"

#include <thread>

namespace dbupdate::embedded {

namespace {

// How long a statement waits for another connection's statement to finish.
constexpr std::chrono::milliseconds busyTimeout{10000};
constexpr std::chrono::milliseconds lockPollInterval{10};

std::optional<platform::FileLock> waitForLock(const std::filesystem::path& file,
                                              platform::FileLock::Mode mode,
                                              std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (auto lock = platform::FileLock::tryLock(file, mode))
            return lock;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(lockPollInterval);
    }
}

// An in-memory database has no file beside which to lock, and no other session to keep away.
std::filesystem::path upgradeLockFileOf(SqliteDatabase& db) {
    const std::filesystem::path file = db.fileName();
    return file.empty() ? file : std::filesystem::path(file.string() + "-lock");
}

} // namespace

void EngineSession::configure(SqliteDatabase& db) {
    db.setBusyWait(busyTimeout);
    // FULL: a statement that returned survives a crash or power loss right after. Recursive
    // triggers: an ON DELETE rule of a table that refers to itself reaches a whole tree.
    db.exec("PRAGMA synchronous = FULL; PRAGMA case_sensitive_like = ON; "
            "PRAGMA foreign_keys = OFF; PRAGMA recursive_triggers = ON");
}

EngineSession::EngineSession(std::unique_ptr<SqliteDatabase> db, std::string user)
    : db_(std::move(db)), catalog_(*db_, state_.statementTime), transaction_(*db_, catalog_),
      upgradeLockFile_(upgradeLockFileOf(*db_)) {
    state_.user = std::move(user);
    state_.sessionUser = state_.user;
    state_.timeZone = SessionTimeZone::initial();
    SqlFunctions::registerAll(*db_, state_);
    try {
        db_->exec(DictionaryViews::sessionTablesSql());
        registry_ =
            std::make_unique<SessionRegistry>(db_->fileName(), state_.user, currentDateText());
    } catch (const SqliteError& error) {
        throw translate(error);
    }
    state_.sessionId = registry_->sessionId();
    db_->stopQueriesWhen(&EngineSession::stopWhenCancelled, this);
}

bool EngineSession::stopWhenCancelled(void* session) {
    auto& self = *static_cast<EngineSession*>(session);
    return self.cancelRequested_.load() && (self.statementRunning_ || self.openCursor_);
}

void EngineSession::readSessionViews(const BindContext& bound) {
    if (!bound.sessionRowsRead.empty())
        registry_->copyInto(*db_, bound.sessionRowsRead);
}

void EngineSession::noteWrittenTable(const std::optional<SessionRegistry::TableKey>& table) {
    if (!table || !transaction_.isOpen() || !lockedTables_.insert(*table).second)
        return;
    publishLockedTables();
}

void EngineSession::publishLockedTables() noexcept {
    try {
        registry_->publishLockedTables(lockedTables_);
    } catch (const SqliteError&) {
        // What other sessions see of this one's locks; the next change writes it again.
    }
}

EngineSession::~EngineSession() {
    closeOpenCursor();
    transaction_.rollback();
}

void EngineSession::setAutocommit(bool on) {
    closeOpenCursor();
    autocommit_ = on;
    if (on) {
        try {
            transaction_.commit();
        } catch (const SqliteError& error) {
            throw translate(error);
        }
    }
}

bool EngineSession::lockForUpgrade(std::chrono::milliseconds wait) {
    if (upgradeLockFile_.empty())
        return true;
    if (!upgradeLock_)
        upgradeLock_ = waitForLock(upgradeLockFile_, platform::FileLock::Mode::Exclusive, wait);
    return upgradeLock_.has_value();
}

std::chrono::milliseconds EngineSession::lockWait(bool definition) const {
    if (definition && ddlLockTimeout_)
        return *ddlLockTimeout_;
    return busyTimeout;
}

void EngineSession::execute(std::string_view sql) {
    cancelRequested_.store(false);
    oracleErrorsOnly([&] {
        closeOpenCursor();
        run(parseStatement(sql));
    });
}

std::unique_ptr<ResultCursor> EngineSession::query(std::string_view sql) {
    cancelRequested_.store(false);
    return oracleErrorsOnly([&]() -> std::unique_ptr<ResultCursor> {
        closeOpenCursor();
        Statement statement = parseStatement(sql);
        if (!std::holds_alternative<Select>(statement))
            throw EngineError(ErrorKind::NotAQuery);
        if (!propertiesOf(statement).writes)
            return openCursor(statement);
        // NEXTVAL writes the sequence, so that query runs whole in its own write transaction.
        QueryResult result = run(statement);
        return std::make_unique<MaterializedCursor>(std::move(result.columns),
                                                    std::move(result.rows));
    });
}

std::unique_ptr<ResultCursor> EngineSession::openCursor(const Statement& select) {
    db_->trimCache();
    // Inside the session's transaction the query reads it; else it reads in its own.
    readsOwnTransaction_ = !transaction_.isOpen();
    if (readsOwnTransaction_) {
        try {
            transaction_.beginOwn(false);
        } catch (const SqliteError& error) {
            throw translate(error);
        }
    }
    beginStatement();
    std::unique_ptr<StreamingCursor> cursor;
    auto abandonRead = [&] {
        if (readsOwnTransaction_) {
            transaction_.rollbackOwn();
            catalog_.discard();
        }
    };
    try {
        catalog_.refresh();
        ExecutionContext context{*db_, catalog_, state_};
        BoundStatement bound = bindStatement(context, select);
        readSessionViews(context);
        PreparedSelect prepared = prepareSelect(context, std::get<BoundSelect>(bound.bound));
        ReadOwner& owner = *this;
        cursor = std::make_unique<StreamingCursor>(owner, std::move(prepared.columns),
                                                   *prepared.statement);
    } catch (const SqliteError& error) {
        const EngineError mapped = translate(error);
        abandonRead();
        throw mapped;
    } catch (...) {
        abandonRead();
        throw;
    }
    openCursor_ = cursor.get();
    // From here the cursor owns the read: it ends it on any error.
    cursor->readAhead();
    return cursor;
}

void EngineSession::closeOpenCursor() noexcept {
    if (openCursor_)
        openCursor_->drain();
}

void EngineSession::endRead(StreamingCursor& cursor, ReadEnd end) noexcept {
    if (openCursor_ == &cursor)
        openCursor_ = nullptr;
    if (!readsOwnTransaction_)
        return;
    if (end == ReadEnd::Commit) {
        try {
            transaction_.commitOwn();
            return;
        } catch (const SqliteError&) {
        }
    }
    transaction_.rollbackOwn();
    catalog_.discard();
}

QueryResult EngineSession::run(const Statement& statement) {
    struct ReleaseAfterCommit {
        EngineSession& session;
        ~ReleaseAfterCommit() {
            if (session.transaction_.isOpen())
                return;
            if (!session.lockedTables_.empty()) {
                session.lockedTables_.clear();
                session.publishLockedTables();
            }
        }
    } release{*this};
    StatementOutcome outcome = runStatement(statement);
    noteWrittenTable(outcome.writtenTable);
    if (std::holds_alternative<Block>(statement)) {
        try {
            registry_->publish(state_.application);
        } catch (const SqliteError&) {
            // The session's own values are set; what others see of them is written again
            // with its next change.
        }
    }
    return std::move(outcome.result);
}

void EngineSession::beginStatement() {
    state_.statementTime = currentDateText();
    state_.nextvalOccurrences = 0;
    state_.rowReferences.clear();
    state_.statementNextvals.clear();
}

void EngineSession::controlTransaction(const BoundTransactionControl& control) {
    using Action = BoundTransactionControl::Action;
    try {
        switch (control.action) {
        case Action::Commit:
            transaction_.commit();
            return;
        case Action::Rollback:
            transaction_.rollback();
            catalog_.discard();
            return;
        case Action::RollbackTo:
            transaction_.rollbackTo(control.savepoint);
            catalog_.discard();
            return;
        case Action::Savepoint:
            transaction_.setSavepoint(control.savepoint);
            return;
        }
    } catch (const SqliteError& error) {
        throw translate(error);
    }
}

void EngineSession::applySetting(const BoundSessionSetting& setting) {
    if (setting.timeZone) {
        if (!SessionTimeZone::isValid(*setting.timeZone))
            throw EngineError(ErrorKind::TimeZoneNotFound);
        state_.timeZone = *setting.timeZone;
    }
    if (setting.ddlLockTimeoutSeconds)
        ddlLockTimeout_ = std::chrono::seconds(*setting.ddlLockTimeoutSeconds);
}

StatementOutcome EngineSession::runStatement(const Statement& statement) {
    rowsChanged_ = 0;
    const StatementProperties properties = propertiesOf(statement);
    if (properties.controlsTransaction || properties.setsSession) {
        ExecutionContext context{*db_, catalog_, state_};
        const BoundStatement bound = bindStatement(context, statement);
        if (const auto* control = std::get_if<BoundTransactionControl>(&bound.bound))
            controlTransaction(*control);
        else
            applySetting(std::get<BoundSessionSetting>(bound.bound));
        return {};
    }
    const bool definition = properties.definesObjects;
    const bool writes = properties.writes;
    const std::chrono::milliseconds wait = lockWait(definition);
    // A definition under DDL_LOCK_TIMEOUT waits that long for other connections' writes; the
    // busy timeout is back after it.
    struct BusyTimeout {
        SqliteDatabase* db = nullptr;
        ~BusyTimeout() {
            if (db)
                db->setBusyWait(busyTimeout);
        }
    } restoreBusyTimeout;
    if (wait != busyTimeout) {
        restoreBusyTimeout.db = db_.get();
        db_->setBusyWait(wait);
    }
    db_->trimCache();
    // A definition commits the open transaction first, then runs as one of its own; so does
    // any statement with autocommit on. Else a change opens the session's transaction.
    const bool inside = transaction_.isOpen() && !definition;
    const bool keepOpen = !inside && writes && !definition && !autocommit_ &&
                          !std::holds_alternative<Select>(statement);
    try {
        if (definition)
            transaction_.commit();
        if (inside)
            transaction_.beginStatement();
        else if (keepOpen)
            transaction_.begin();
        else
            transaction_.beginOwn(writes);
    } catch (const SqliteError& error) {
        throw translate(error);
    }
    beginStatement();
    StatementOutcome outcome;
    try {
        {
            // Only the statement's own work may be stopped; what ends or undoes it may not.
            struct Running {
                bool& running;
                explicit Running(bool& flag) : running(flag) { running = true; }
                ~Running() { running = false; }
            } running(statementRunning_);
            catalog_.refresh();
            ExecutionContext context{*db_, catalog_, state_};
            BoundStatement bound = bindStatement(context, statement);
            readSessionViews(context);
            outcome = embedded::runStatement(context, bound);
            // A write is never stopped half-way, so one asked to stop is undone here instead.
            if (cancelRequested_.load())
                throw EngineError(ErrorKind::UserCancel);
        }
        finishSequences();
        if (definition)
            catalog_.markChanged();
        catalog_.storeCounters();
        if (inside)
            transaction_.endStatement();
        else if (!keepOpen)
            transaction_.commitOwn();
    } catch (const SqliteError& error) {
        const EngineError mapped = translate(error);
        undo(inside);
        throw mapped;
    } catch (...) {
        undo(inside);
        throw;
    }
    if (!outcome.triggerStored || !outcome.viewStored)
        throw EngineError(ErrorKind::CompilationError);
    rowsChanged_ = outcome.rowsChanged;
    return outcome;
}

void EngineSession::undo(bool insideTransaction) noexcept {
    if (insideTransaction)
        transaction_.undoStatement();
    else if (transaction_.isOpen())
        transaction_.rollback();
    else
        transaction_.rollbackOwn();
    catalog_.discard();
    recoverSequences(transaction_.isOpen());
}

void EngineSession::finishSequences() {
    for (const auto& [key, count] : state_.advancedSequences) {
        catalog_.storeSequenceState(state_.activeSequences.at(key));
        transaction_.keepSequence(state_.activeSequences.at(key));
    }
    state_.advancedSequences.clear();
    state_.activeSequences.clear();
}

// NEXTVAL is never rolled back: the numbers a failed statement drew stay used.
void EngineSession::recoverSequences(bool insideTransaction) {
    auto advanced = std::move(state_.advancedSequences);
    state_.advancedSequences.clear();
    state_.activeSequences.clear();
    if (advanced.empty())
        return;
    try {
        if (!insideTransaction)
            transaction_.beginOwn(true);
        for (const auto& [key, count] : advanced) {
            auto stored = catalog_.findSequence(key.first, key.second);
            if (!stored)
                continue;
            for (std::int64_t i = 0; i < count; ++i)
                stored->advance();
            catalog_.storeSequenceState(*stored);
            transaction_.keepSequence(*stored);
        }
        if (!insideTransaction)
            transaction_.commitOwn();
    } catch (const SqliteError&) {
        if (!insideTransaction)
            transaction_.rollbackOwn();
    }
}

EngineError EngineSession::translate(const SqliteError& error) {
    if (error.raised())
        return *error.raised();
    const std::string message = error.what();
    switch (error.failure()) {
    case SqliteFailure::Busy:
        return EngineError(ErrorKind::ResourceBusy);
    case SqliteFailure::Interrupted:
        return EngineError(ErrorKind::UserCancel);
    // A file that cannot be written, or a disk that is full, is the file's fault, not the engine's.
    case SqliteFailure::ReadOnly:
        return EngineError(ErrorKind::ReadOnlyDatabase);
    case SqliteFailure::DiskFull:
        return EngineError(ErrorKind::DiskFull);
    case SqliteFailure::Io:
        return EngineError(ErrorKind::FileIo);
    case SqliteFailure::Corrupt:
        return EngineError(ErrorKind::CorruptBlock);
    default:
        break;
    }
    // Nesting deeper than SQLite's parser takes is beyond what the engine implements.
    if (message == "parser stack overflow" || message.starts_with("Expression tree is too large"))
        return EngineError(ErrorKind::Unimplemented);
    return EngineError(ErrorKind::Internal, {"sqlite", message});
}

} // namespace dbupdate::embedded
