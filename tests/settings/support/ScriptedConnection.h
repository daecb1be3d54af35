// A connection that runs nothing: texts that start with "FAIL " throw the rest as the server's
// message, a query "ABSENT UNTIL change" fails until `change` has been executed (a probe that
// finds what its change made), every other statement succeeds and every query has no rows.
#pragma once

#include "upgrade/Connection.h"

#include <string>
#include <vector>

namespace dbupdate::testing {

class ScriptedConnection : public upgrade::Connection {
public:
    void execute(const std::string& sql) override;
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override;
    // Always held: a scripted run has no rival.
    upgrade::RunLock lockForUpgrade(std::chrono::seconds) override { return {true, {}}; }

    std::vector<std::string> executed;
};

} // namespace dbupdate::testing
