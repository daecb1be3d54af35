// Where the rows of an older attention table are kept before the table is dropped.
#pragma once

#include "Connection.h"

#include <QDateTime>
#include <optional>
#include <string>

namespace dbupdate::upgrade {

// A backup made by an earlier run (killed before its drop, or whose drop failed) that holds
// exactly the columns and rows `table` holds now: that one serves again instead of a copy more.
std::optional<std::string> findBackup(Connection& database, const std::string& table,
                                      const std::string& prefix);

// `prefix` followed by the UTC date and time digits of `now`, or of the first later second
// whose name no object of the schema takes: a run started again within the same second gets
// a name of its own.
std::string freeBackupName(Connection& database, const std::string& prefix, QDateTime now);

} // namespace dbupdate::upgrade
