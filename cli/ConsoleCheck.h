// dbupdate-cli --check: how the schema differs from what the upgrade defines, and which of the
// differences a run would mend.
#pragma once

#include "ConsoleUpgrade.h"
#include "upgrade/TraceSink.h"

#include <ostream>

namespace dbupdate::cli {

struct CheckParts {
    const schema::UpgradeRun& run; // what decides which differences a run mends
    const PrivateDatabaseOpener& openPrivateDatabase;
    upgrade::TraceSink* trace = nullptr; // the copy's statements go there as "copy"
    bool json = false;
    bool all = false; // also list the objects the upgrade does not know
    std::ostream& out;
    std::ostream& err;
};

// Takes the run lock, reads the schema with SELECT statements only and changes nothing; the
// upgrade runs on a private copy to tell which differences it mends. Returns 0 when there is
// no difference, 1 when there are some, 2 when the schema could not be read or copied.
int checkSchema(upgrade::Connection& database, const CheckParts& parts);

} // namespace dbupdate::cli
