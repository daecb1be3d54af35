// One upgrade at a time: the run lock a run takes before its first step.
#pragma once

#include "Connection.h"
#include "DatabaseError.h"
#include "StepSink.h"

#include <chrono>

namespace dbupdate::upgrade {

// Another upgrade holds the database; the run stops before its first step.
class AnotherUpgradeRunning : public DatabaseError {
public:
    AnotherUpgradeRunning();
};

// How long a second run waits for the first one to end before it gives up.
inline constexpr std::chrono::seconds runLockWait{5};

// Takes the run lock of `connection`. Throws AnotherUpgradeRunning; where the database offers
// no such lock, says so once through `sink` and lets the run go on without it.
void lockForRun(Connection& connection, StepSink& sink);

} // namespace dbupdate::upgrade
