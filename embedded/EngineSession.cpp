// A logged-in session: runs each Oracle statement as one SQLite transaction.
#include "EngineSession.h"

#include "DictionaryViews.h"
#include "EngineError.h"
#include "MaterializedCursor.h"
#include "OracleErrorsOnly.h"
#include "SessionTimeZone.h"
#include "SqlFunctions.h"
#include "SqlText.h"
#include "SqliteError.h"
#include "StreamingCursor.h"
#include "exec/Executors.h"
#include "parse/Parsers.h"

#include <sqlite3.h>

namespace dbupdate::embedded {

namespace {

// How long a statement waits for another connection's statement to finish.
constexpr int busyTimeoutMilliseconds = 10000;

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

bool containsNextval(const Expr* expr) {
    if (!expr)
        return false;
    if (expr->kind == Expr::Kind::Sequence && expr->text == "NEXTVAL")
        return true;
    for (const auto& arg : expr->args)
        if (containsNextval(arg.get()))
            return true;
    return false;
}

bool readsOnly(const Statement& statement) {
    const auto* select = std::get_if<Select>(&statement);
    if (!select)
        return false;
    for (const auto& item : select->items)
        if (containsNextval(item.expr.get()))
            return false;
    return true;
}

bool isDefinition(const Statement& statement) {
    return std::holds_alternative<CreateTable>(statement) ||
           std::holds_alternative<AlterTable>(statement) ||
           std::holds_alternative<DropObject>(statement) ||
           std::holds_alternative<CreateIndex>(statement) ||
           std::holds_alternative<CreateSequence>(statement) ||
           std::holds_alternative<CreateTrigger>(statement);
}

bool isBusy(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

} // namespace

void EngineSession::configure(SqliteDatabase& db) {
    sqlite3_busy_timeout(db.handle(), busyTimeoutMilliseconds);
    // FULL: a statement that returned survives a crash or power loss right after.
    db.exec("PRAGMA synchronous = FULL; PRAGMA case_sensitive_like = ON; "
            "PRAGMA foreign_keys = OFF; PRAGMA recursive_triggers = OFF");
}

EngineSession::EngineSession(std::unique_ptr<SqliteDatabase> db, std::string user)
    : db_(std::move(db)), catalog_(*db_) {
    state_.user = std::move(user);
    state_.timeZone = SessionTimeZone::initial();
    SqlFunctions::registerAll(db_->handle(), state_);
    try {
        db_->exec(DictionaryViews::creationSql());
    } catch (const SqliteError& error) {
        throw translate(error);
    }
}

EngineSession::~EngineSession() {
    closeOpenCursor();
}

void EngineSession::execute(std::string_view sql) {
    oracleErrorsOnly([&] {
        closeOpenCursor();
        run(parseStatement(sql));
    });
}

std::unique_ptr<ResultCursor> EngineSession::query(std::string_view sql) {
    return oracleErrorsOnly([&]() -> std::unique_ptr<ResultCursor> {
        closeOpenCursor();
        Statement statement = parseStatement(sql);
        if (!std::holds_alternative<Select>(statement))
            throw EngineError(ErrorKind::NotAQuery);
        if (readsOnly(statement))
            return openCursor(std::get<Select>(statement));
        // NEXTVAL writes the sequence, so that query runs whole in its own write transaction.
        QueryResult result = run(statement);
        return std::make_unique<MaterializedCursor>(std::move(result.columns),
                                                    std::move(result.rows));
    });
}

std::unique_ptr<ResultCursor> EngineSession::openCursor(const Select& select) {
    db_->trimCache();
    try {
        db_->exec("BEGIN");
    } catch (const SqliteError& error) {
        throw translate(error);
    }
    state_.statementTime = currentDateText();
    std::unique_ptr<StreamingCursor> cursor;
    try {
        catalog_.refresh();
        ExecutionContext context{*db_, catalog_, state_};
        PreparedSelect prepared = prepareSelect(context, select);
        cursor = std::make_unique<StreamingCursor>(*this, std::move(prepared.columns),
                                                   *prepared.statement);
    } catch (const SqliteError& error) {
        const OracleError mapped = translate(error);
        db_->rollback();
        catalog_.forget();
        throw mapped;
    } catch (...) {
        db_->rollback();
        catalog_.forget();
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

void EngineSession::endRead(StreamingCursor& cursor, bool failed) noexcept {
    if (openCursor_ == &cursor)
        openCursor_ = nullptr;
    if (!failed) {
        try {
            db_->exec("COMMIT");
            return;
        } catch (const SqliteError&) {
        }
    }
    db_->rollback();
    catalog_.forget();
}

QueryResult EngineSession::run(const Statement& statement) {
    if (std::holds_alternative<Commit>(statement))
        return {};
    if (const auto* zone = std::get_if<SetTimeZone>(&statement)) {
        if (!SessionTimeZone::isValid(zone->zone))
            throw EngineError(ErrorKind::TimeZoneNotFound);
        state_.timeZone = zone->zone;
        return {};
    }
    db_->trimCache();
    try {
        db_->exec(readsOnly(statement) ? "BEGIN" : "BEGIN IMMEDIATE");
    } catch (const SqliteError& error) {
        throw translate(error);
    }
    state_.statementTime = currentDateText();
    QueryResult result;
    bool triggerValid = true;
    try {
        catalog_.refresh();
        ExecutionContext context{*db_, catalog_, state_};
        std::visit(Overloaded{
                       [&](const Select& select) { result = runSelect(context, select); },
                       [&](const Insert& insert) { runInsert(context, insert); },
                       [&](const Update& update) { runUpdate(context, update); },
                       [&](const Delete& remove) { runDelete(context, remove); },
                       [&](const CreateTable& create) { runCreateTable(context, create); },
                       [&](const AlterTable& alter) { runAlterTable(context, alter); },
                       [&](const DropObject& drop) { runDrop(context, drop); },
                       [&](const CreateIndex& create) { runCreateIndex(context, create); },
                       [&](const CreateSequence& create) { runCreateSequence(context, create); },
                       [&](const CreateTrigger& create) {
                           triggerValid = runCreateTrigger(context, create);
                       },
                       [](const Commit&) {},
                       [](const SetTimeZone&) {},
                   },
                   statement);
        finishSequences();
        if (isDefinition(statement))
            catalog_.markChanged();
        db_->exec("COMMIT");
    } catch (const SqliteError& error) {
        const OracleError mapped = translate(error);
        db_->rollback();
        catalog_.forget();
        recoverSequences();
        throw mapped;
    } catch (...) {
        db_->rollback();
        catalog_.forget();
        recoverSequences();
        throw;
    }
    if (!triggerValid)
        throw EngineError(ErrorKind::CompilationError);
    return result;
}

void EngineSession::finishSequences() {
    for (const auto& [key, count] : state_.advancedSequences)
        catalog_.storeSequenceState(state_.activeSequences.at(key));
    state_.advancedSequences.clear();
    state_.activeSequences.clear();
}

// NEXTVAL is never rolled back: the numbers a failed statement drew stay used.
void EngineSession::recoverSequences() {
    auto advanced = std::move(state_.advancedSequences);
    state_.advancedSequences.clear();
    state_.activeSequences.clear();
    if (advanced.empty())
        return;
    try {
        db_->exec("BEGIN IMMEDIATE");
        for (const auto& [key, count] : advanced) {
            auto stored = catalog_.findSequence(key.first, key.second);
            if (!stored)
                continue;
            for (std::int64_t i = 0; i < count; ++i)
                stored->advance();
            catalog_.storeSequenceState(*stored);
        }
        db_->exec("COMMIT");
    } catch (const SqliteError&) {
        db_->rollback();
    }
}

OracleError EngineSession::translate(const SqliteError& error) {
    const std::string message = error.what();
    if (message.starts_with("ORA-"))
        return OracleError(message);
    if (isBusy(error.code()))
        return EngineError(ErrorKind::ResourceBusy);
    // A file that cannot be written, or a disk that is full, is the file's fault, not the engine's.
    const int primary = error.code() & 0xFF;
    if (primary == SQLITE_READONLY)
        return EngineError(ErrorKind::ReadOnlyDatabase);
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR)
        return EngineError(ErrorKind::FileIo);
    // Nesting deeper than SQLite's parser takes is beyond what the engine implements.
    if (message == "parser stack overflow" || message.starts_with("Expression tree is too large"))
        return EngineError(ErrorKind::Unimplemented);
    if (error.code() == SQLITE_CONSTRAINT_UNIQUE || error.code() == SQLITE_CONSTRAINT_PRIMARYKEY) {
        constexpr std::string_view prefix = "UNIQUE constraint failed: ";
        std::string physical;
        if (message.starts_with(std::string(prefix) + "index '")) {
            physical = message.substr(prefix.size() + 7);
            physical.pop_back();
        } else if (message.starts_with(prefix)) {
            const std::string columns = message.substr(prefix.size());
            const std::string first = columns.substr(0, columns.find(", "));
            const std::string table = first.substr(0, first.rfind('.'));
            std::string names;
            std::size_t at = 0;
            while (at < columns.size()) {
                std::size_t end = columns.find(", ", at);
                if (end == std::string::npos)
                    end = columns.size();
                const std::string item = columns.substr(at, end - at);
                appendItem(names, item.substr(item.rfind('.') + 1), ",");
                at = end + 2;
            }
            auto& find = db_->prepare(
                "SELECT il.name FROM pragma_index_list(?1) AS il WHERE il.\"unique\" = 1 AND "
                "(SELECT group_concat(ii.name, ',') FROM pragma_index_info(il.name) AS ii) = ?2");
            StatementReset reset(find);
            find.bind(1, table).bind(2, names);
            if (find.step())
                physical = find.columnText(0);
        }
        if (auto name = catalog_.uniqueKeyName(physical))
            return EngineError(ErrorKind::UniqueViolated, {*name});
    }
    return EngineError(ErrorKind::Internal, {"sqlite", message});
}

} // namespace dbupdate::embedded
