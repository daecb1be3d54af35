// The live sessions of one database file, across processes: a side file beside it in WAL mode
// (readers never wait), where each session keeps one row and the rows V$SESSION,
// V$SESSION_LONGOPS and V$LOCKED_OBJECT show. A row belongs to the holder of a file lock, so
// the row of a killed process is dropped by the next reader.
#pragma once

#include "embedded/catalog/DictionaryViews.h"
#include "embedded/functions/SessionState.h"
#include "embedded/storage/SqliteDatabase.h"
#include "platform/FileLock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace dbupdate::embedded {

class SessionRegistry {
public:
    using TableKey = std::pair<std::string, std::string>; // owner, table

    // Registers a session of `user` beside `databaseFile`; an empty path (an in-memory
    // database), or a side file that cannot be opened, keeps the registry in memory, where it
    // shows this session only.
    SessionRegistry(const std::filesystem::path& databaseFile, const std::string& user,
                    const std::string& logonTime);
    // Removes the session's rows.
    ~SessionRegistry();
    SessionRegistry(const SessionRegistry&) = delete;
    SessionRegistry& operator=(const SessionRegistry&) = delete;

    std::int64_t sessionId() const { return sid_; }

    // Publishes what DBMS_APPLICATION_INFO set, when it changed.
    void publish(const ApplicationInfo& application);
    // Publishes the tables the session's open transaction has written.
    void publishLockedTables(const std::set<TableKey>& tables);

    // Drops the rows of sessions whose holder has gone, then copies the `rows` into the
    // connection's temp tables that the V$ views read, each table replaced whole.
    void copyInto(SqliteDatabase& target, const std::set<SessionRows>& rows);

private:
    void openSideFile(const std::filesystem::path& databaseFile);
    void registerSession(const std::string& user, const std::string& logonTime);
    void purgeDead();

    std::unique_ptr<SqliteDatabase> db_;
    std::optional<platform::FileLock> holder_;
    std::filesystem::path holderFile_;
    std::int64_t sid_ = 0;
    ApplicationInfo published_;
};

} // namespace dbupdate::embedded
