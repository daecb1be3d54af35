// One SQLite connection with a cache of prepared statements; owns the sqlite3 handle.
#include "SqliteDatabase.h"

#include "ErrorSlot.h"
#include "SqliteError.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <sqlite3.h>
#include <thread>
#include <utility>

namespace dbupdate::embedded {

namespace {

// Enough for every statement shape of a session; beyond it the cache starts over.
constexpr std::size_t maxCachedStatements = 512;

} // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, bool create) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW |
                      (create ? SQLITE_OPEN_CREATE : 0);
    // SQLite takes file names in UTF-8 everywhere; Windows' native paths are UTF-16.
    const std::u8string name = file.u8string();
    const int rc =
        sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(rc, message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::~SqliteDatabase() {
    cache_.clear();
    sqlite3_close(db_);
}

void SqliteDatabase::setBusyWait(std::chrono::milliseconds wait) {
    busyWait_ = wait;
    sqlite3_busy_handler(db_, &SqliteDatabase::retryBusy, this);
}

// SQLite's own busy timeout sleeps up to 100 ms between tries: a writer then almost never sees
// the moment between two transactions of a session that commits and begins again at once.
int SqliteDatabase::retryBusy(void* database, int attempt) {
    auto& self = *static_cast<SqliteDatabase*>(database);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        self.busySince_ = now;
    if (now - self.busySince_ >= self.busyWait_)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void SqliteDatabase::exec(std::string_view sql) {
    if (heldSchemaChanges_) {
        heldSchemaChanges_->append(sql).append(";\n");
        return;
    }
    const std::string text{sql};
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(db_), message, ErrorSlot::take(db_));
    }
}

SqliteStatement& SqliteDatabase::prepare(const std::string& sql) {
    if (auto found = cache_.find(sql); found != cache_.end()) {
        found->second->reset();
        return *found->second;
    }
    auto statement = std::make_unique<SqliteStatement>(db_, sql);
    return *cache_.emplace(sql, std::move(statement)).first->second;
}

void SqliteDatabase::rollback() noexcept {
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace {

bool onlyQueriesStepping(sqlite3* db) {
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement)) {
        if (!sqlite3_stmt_busy(statement))
            continue;
        if (!sqlite3_stmt_readonly(statement))
            return false;
        const char* text = sqlite3_sql(statement);
        const std::string_view sql = text ? std::string_view(text) : std::string_view();
        const std::string_view start =
            sql.substr(std::min(sql.find_first_not_of(" \t\n("), sql.size()));
        if (!startsWithIgnoringAsciiCase(start, "SELECT") &&
            !startsWithIgnoringAsciiCase(start, "WITH"))
            return false;
    }
    return true;
}

} // namespace

void SqliteDatabase::stopQueriesWhen(bool (*stopWanted)(void* context), void* context) {
    stopWanted_ = stopWanted;
    stopContext_ = context;
    sqlite3_progress_handler(
        db_, 1000,
        [](void* database) {
            auto& self = *static_cast<SqliteDatabase*>(database);
            return self.stopWanted_(self.stopContext_) && onlyQueriesStepping(self.db_) ? 1 : 0;
        },
        this);
}

void SqliteDatabase::trimCache() {
    if (cache_.size() > maxCachedStatements)
        cache_.clear();
}

std::int64_t SqliteDatabase::changes() const {
    return sqlite3_changes64(db_);
}

std::int64_t SqliteDatabase::dataVersion() {
    // SQLite never expires this statement for a schema change of the main database: it reads
    // no table.
    auto version = query("PRAGMA main.data_version");
    version.step();
    return version->columnInt(0);
}

bool SqliteDatabase::hasSchemaObject(const std::string& name) {
    // Both pragmas look the name up while they are prepared: fresh statements each time.
    for (const char* pragma : {"PRAGMA table_info(", "PRAGMA index_info("}) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = pragma + quoteSqlText(name) + ")";
        const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        const bool found = rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
        if (rc != SQLITE_OK)
            throw SqliteError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
        if (found)
            return true;
    }
    return false;
}

bool SqliteDatabase::inTransaction() const {
    return !sqlite3_get_autocommit(db_);
}

void SqliteDatabase::setBusyTimeout(std::chrono::milliseconds wait) {
    sqlite3_busy_timeout(db_, static_cast<int>(wait.count()));
}

std::filesystem::path SqliteDatabase::fileName() const {
    const char* file = sqlite3_db_filename(db_, "main");
    if (!file || !*file)
        return {};
    return std::filesystem::path(reinterpret_cast<const char8_t*>(file));
}

HeldSchemaChanges::HeldSchemaChanges(SqliteDatabase& db) : db_(db) {
    if (!db_.heldSchemaChanges_)
        db_.heldSchemaChanges_ = &queued_;
}

HeldSchemaChanges::~HeldSchemaChanges() {
    if (db_.heldSchemaChanges_ == &queued_)
        db_.heldSchemaChanges_ = nullptr;
}

void HeldSchemaChanges::release() {
    if (db_.heldSchemaChanges_ != &queued_)
        return;
    db_.heldSchemaChanges_ = nullptr;
    if (!queued_.empty())
        db_.exec(std::exchange(queued_, {}));
}

std::string quoteSqlName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

std::string quoteSqlText(std::string_view text) {
    // SQLite reads statement text only up to a NUL byte, so such a value is spelled in hex.
    if (text.find('\0') != std::string_view::npos) {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string hex = "CAST(X'";
        for (unsigned char c : text) {
            hex += digits[c >> 4];
            hex += digits[c & 0xF];
        }
        return hex + "' AS TEXT)";
    }
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + '\'';
}

} // namespace dbupdate::embedded
