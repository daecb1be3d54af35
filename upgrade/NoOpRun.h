// Whether a run would change nothing, decided on a private copy of the schema in a few reads.
#pragma once

#include "Connection.h"
#include "Upgrade.h"

#include <functional>
#include <memory>
#include <string>

namespace dbupdate::upgrade {

// Opens an empty private database with one schema of the given user.
using PrivateDatabaseOpener = std::function<std::unique_ptr<Connection>(const std::string& user)>;

// Reads the schema of `database` with the snapshot's SELECT statements only, rebuilds it
// through `openCopy` and runs `body` there. True only when the copy holds everything exactly
// as read, and the run on it listed no line, gave no notice, and sent nothing but queries.
// Any failure on the way gives false: the caller then runs probe by probe.
bool runChangesNothing(Connection& database, const std::function<void(Upgrade&)>& body,
                       const PrivateDatabaseOpener& openCopy);

} // namespace dbupdate::upgrade
