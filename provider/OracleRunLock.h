// The run lock on an Oracle server: an exclusive user lock of DBMS_LOCK held by the session.
#pragma once

#include "upgrade/Connection.h"

#include <chrono>

namespace dbupdate::provider {

// Requests the schema's upgrade lock through `connection`, waiting up to `wait`. The server
// releases it when the session ends. Throws upgrade::AnotherUpgradeRunning when another
// session holds it; a user without the right to DBMS_LOCK gets it not held, with the reason.
upgrade::RunLock lockOracleUpgrade(upgrade::Connection& connection, std::chrono::seconds wait);

} // namespace dbupdate::provider
