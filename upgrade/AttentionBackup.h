// Where the rows of an older attention table are kept when the table is replaced.
#pragma once

#include "Connection.h"

#include <QDateTime>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::upgrade {

// A backup made by an earlier run (killed before its drop, or whose drop failed) that holds
// exactly the columns and rows `table` holds now: that one serves again instead of a copy more.
std::optional<std::string> findBackup(Connection& database, const std::string& table,
                                      const std::string& prefix);

// `prefix` followed by the UTC date and time digits of `now`, or of the first later second
// whose name no object of the schema takes: a run started again within the same second gets
// a name of its own.
std::string freeBackupName(Connection& database, const std::string& prefix, QDateTime now);

// Whether a foreign key of another table of the schema refers to a key of `table`.
bool referencedByOtherTables(Connection& database, const std::string& table);

// The statements that leave the backups of `prefix` with their columns and rows only: they
// drop the triggers, then the foreign keys, then the primary and unique keys a table renamed
// into a backup took with it. The indexes those keys leave are dropped afterwards, by the
// statements of backupIndexDrops.
std::vector<std::string> backupKeyAndTriggerDrops(Connection& database, const std::string& prefix);
std::vector<std::string> backupIndexDrops(Connection& database, const std::string& prefix);

} // namespace dbupdate::upgrade
