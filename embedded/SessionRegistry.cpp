// The live sessions of one database file, in a side file every session of it shares.
#include "SessionRegistry.h"

#include "embedded/storage/SqliteError.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/ProcessId.h"
#include "platform/ProcessIdentity.h"

#include <atomic>
#include <vector>

namespace dbupdate::embedded {

namespace {

constexpr const char* registrySchema = R"(
CREATE TABLE IF NOT EXISTS sessions(sid INTEGER PRIMARY KEY AUTOINCREMENT, serial INTEGER,
    holder TEXT, process TEXT, username TEXT, osuser TEXT, machine TEXT, program TEXT,
    module TEXT, action TEXT, client_info TEXT, logon_time TEXT);
CREATE TABLE IF NOT EXISTS longops(sid INTEGER, slot INTEGER, opname TEXT, target INTEGER,
    target_desc TEXT, sofar NUMERIC, totalwork NUMERIC, units TEXT, start_time TEXT,
    last_update_time TEXT, PRIMARY KEY(sid, slot));
CREATE TABLE IF NOT EXISTS locked(sid INTEGER, owner TEXT, table_name TEXT,
    PRIMARY KEY(sid, owner, table_name));
)";

// Each session of the process holds its own lock file.
std::atomic<unsigned> holderCount{0};

// A transaction on the side file: its writes are a few rows, never worth a wait beyond this.
class RegistryWrite {
public:
    explicit RegistryWrite(SqliteDatabase& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
    void commit() {
        db_.exec("COMMIT");
        done_ = true;
    }
    ~RegistryWrite() {
        if (!done_)
            db_.rollback();
    }
    RegistryWrite(const RegistryWrite&) = delete;
    RegistryWrite& operator=(const RegistryWrite&) = delete;

private:
    SqliteDatabase& db_;
    bool done_ = false;
};

void copyTable(SqliteDatabase& from, SqliteDatabase& to, const std::string& select,
               const std::string& table, int columns) {
    std::string parameters;
    for (int i = 1; i <= columns; ++i)
        parameters += (i > 1 ? ", ?" : "?") + std::to_string(i);
    auto& insert = to.prepare("INSERT INTO temp." + table + " VALUES(" + parameters + ")");
    auto& rows = from.prepare(select);
    StatementReset resetRows(rows);
    while (rows.step()) {
        StatementReset resetInsert(insert);
        for (int i = 0; i < columns; ++i)
            insert.bindColumn(i + 1, rows, i);
        insert.run();
    }
}

struct RowsCopy {
    const char* table; // in the connection's temp schema
    const char* select;
    int columns;
};

const RowsCopy& copyOf(SessionRows rows) {
    static const RowsCopy sessions{"ora_v_sessions",
                                   "SELECT sid, serial, username, osuser, machine, program, "
                                   "module, action, client_info, logon_time, process FROM sessions",
                                   11};
    static const RowsCopy longOperations{
        "ora_v_longops",
        "SELECT l.sid, s.serial, l.opname, l.target, l.target_desc, l.sofar, l.totalwork, "
        "l.units, l.start_time, l.last_update_time, s.username FROM longops l JOIN sessions s "
        "ON s.sid = l.sid",
        11};
    static const RowsCopy lockedObjects{
        "ora_v_locked",
        "SELECT l.sid, l.owner, l.table_name, s.username, s.osuser, s.process FROM locked l "
        "JOIN sessions s ON s.sid = l.sid",
        6};
    if (rows == SessionRows::Sessions)
        return sessions;
    if (rows == SessionRows::LongOperations)
        return longOperations;
    return lockedObjects;
}

} // namespace

SessionRegistry::SessionRegistry(const std::filesystem::path& databaseFile, const std::string& user,
                                 const std::string& logonTime) {
    if (!databaseFile.empty()) {
        try {
            openSideFile(databaseFile);
            // Killed sessions' rows and lock files go at the next logon, even where no one
            // reads the views.
            purgeDead();
            registerSession(user, logonTime);
            return;
        } catch (const SqliteError&) {
            // A side file that cannot be used costs the views the other sessions, never the
            // logon.
            db_.reset();
            holder_.reset();
            std::error_code ignored;
            std::filesystem::remove(holderFile_, ignored);
            holderFile_.clear();
        }
    }
    db_ = std::make_unique<SqliteDatabase>(":memory:", true);
    db_->exec(registrySchema);
    registerSession(user, logonTime);
}

void SessionRegistry::registerSession(const std::string& user, const std::string& logonTime) {
    RegistryWrite write(*db_);
    {
        auto insert = db_->query("INSERT INTO sessions(serial, holder, process, username, osuser, "
                                 "machine, program, logon_time) VALUES(1, ?1, ?2, ?3, ?4, ?5, "
                                 "?6, ?7) RETURNING sid",
                                 holderFile_.string(), std::to_string(platform::currentProcessId()),
                                 user, platform::osUserName(), platform::machineName(),
                                 platform::programName(), logonTime);
        insert.step();
        sid_ = insert->columnInt(0);
    }
    write.commit();
}

void SessionRegistry::openSideFile(const std::filesystem::path& databaseFile) {
    std::filesystem::path file = databaseFile;
    file += "-sessions";
    // The holder's lock is taken before its row exists, so no reader takes the row for dead.
    holderFile_ = databaseFile;
    holderFile_ += "-session-" + std::to_string(platform::currentProcessId()) + "-" +
                   std::to_string(++holderCount);
    holder_ = platform::FileLock::tryLock(holderFile_, platform::FileLock::Mode::Exclusive);
    if (!holder_ || platform::createOwnerOnlyFile(file) == platform::OwnerOnlyCreation::Failed)
        throw SqliteError::cannotOpen("the session registry cannot be opened");
    db_ = std::make_unique<SqliteDatabase>(file, false);
    db_->setBusyTimeout(std::chrono::seconds(5));
    // NORMAL: a crash may lose the last rows written, never the file.
    db_->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    db_->exec(registrySchema);
}

SessionRegistry::~SessionRegistry() {
    try {
        RegistryWrite write(*db_);
        for (const char* table : {"sessions", "longops", "locked"}) {
            db_->run(std::string("DELETE FROM ") + table + " WHERE sid = ?1", sid_);
        }
        write.commit();
    } catch (const SqliteError&) {
        // Left for the next reader, who finds the holder gone.
    }
    db_.reset();
    holder_.reset();
    if (!holderFile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(holderFile_, ignored);
    }
}

void SessionRegistry::publish(const ApplicationInfo& application) {
    if (application == published_)
        return;
    RegistryWrite write(*db_);
    db_->run("UPDATE sessions SET module = ?2, action = ?3, client_info = ?4 WHERE sid = ?1", sid_,
             application.module, application.action, application.clientInfo);
    db_->run("DELETE FROM longops WHERE sid = ?1", sid_);
    auto& insert =
        db_->prepare("INSERT INTO longops VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    for (std::size_t i = 0; i < application.longOperations.size(); ++i) {
        const LongOperation& row = application.longOperations[i];
        StatementReset reset(insert);
        insert
            .bindAll(sid_, i + 1, row.opName, row.target, row.targetDesc, row.sofar, row.totalWork,
                     row.units, row.startTime, row.lastUpdateTime)
            .run();
    }
    write.commit();
    published_ = application;
}

void SessionRegistry::publishLockedTables(const std::set<TableKey>& tables) {
    RegistryWrite write(*db_);
    db_->run("DELETE FROM locked WHERE sid = ?1", sid_);
    auto& insert = db_->prepare("INSERT INTO locked VALUES(?1, ?2, ?3)");
    for (const auto& [owner, table] : tables) {
        StatementReset reset(insert);
        insert.bindAll(sid_, owner, table).run();
    }
    write.commit();
}

void SessionRegistry::purgeDead() {
    std::vector<std::pair<std::int64_t, std::string>> others;
    {
        auto rows = db_->query("SELECT sid, holder FROM sessions WHERE sid <> ?1", sid_);
        while (rows.step())
            others.emplace_back(rows->columnInt(0), rows->columnText(1));
    }
    for (const auto& [sid, holder] : others) {
        if (holder.empty())
            continue;
        auto lock = platform::FileLock::tryLock(holder, platform::FileLock::Mode::Exclusive);
        if (!lock)
            continue;
        RegistryWrite write(*db_);
        for (const char* table : {"sessions", "longops", "locked"}) {
            db_->run(std::string("DELETE FROM ") + table + " WHERE sid = ?1", sid);
        }
        write.commit();
        lock.reset();
        std::error_code ignored;
        std::filesystem::remove(holder, ignored);
    }
}

void SessionRegistry::copyInto(SqliteDatabase& target, const std::set<SessionRows>& rows) {
    purgeDead();
    db_->exec("BEGIN");
    try {
        for (const SessionRows shown : rows) {
            const RowsCopy& copy = copyOf(shown);
            target.exec(std::string("DELETE FROM temp.") + copy.table);
            copyTable(*db_, target, copy.select, copy.table, copy.columns);
        }
        db_->exec("COMMIT");
    } catch (...) {
        db_->rollback();
        throw;
    }
}

} // namespace dbupdate::embedded
