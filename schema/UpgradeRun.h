// The run both front-ends share: every step of the upgrade through one query object.
#pragma once

#include "upgrade/LockWait.h"
#include "upgrade/NoOpRun.h"
#include "upgrade/Query.h"
#include "upgrade/StepSink.h"
#include "upgrade/Upgrade.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace dbupdate::schema {

struct RunCounts {
    std::int32_t good = 0;
    std::int32_t bad = 0;

    bool listedAny() const { return good + bad > 0; }
};

class UpgradeRun {
public:
    using Body = std::function<void(upgrade::Upgrade&)>;

    // The upgrade to the current schema version: the main sequence, then every step group.
    // With `openCopy`, a run over a server first decides on a private copy whether it would
    // change anything.
    static UpgradeRun full(upgrade::PrivateDatabaseOpener openCopy = {});

    explicit UpgradeRun(Body body, upgrade::PrivateDatabaseOpener openCopy = {})
        : body_(std::move(body)), openCopy_(std::move(openCopy)) {}

    // The same run without the decision on a copy: every probe goes to the database.
    UpgradeRun probeByProbe() const { return UpgradeRun(body_); }

    // Takes the run lock, then lists every change into `sink`, and at the end gives a notice
    // naming the schema's objects the server reports as invalid. An error that stops the run
    // propagates; the lines listed so far stay with the sink. When `stopRequested` is given and
    // turns true, the run ends with upgrade::RunStopped before the next step. A statement kept
    // from a lock longer than `lockWait` stops the run with upgrade::LockWaitExceeded.
    // Over a server, when a copy shows that the run would list and write nothing, only the notice
    // of invalid objects follows the lock, and the probes are not sent one by one.
    RunCounts run(upgrade::Query& query, upgrade::StepSink& sink,
                  const std::atomic<bool>* stopRequested = nullptr,
                  std::chrono::milliseconds lockWait = upgrade::defaultLockWait) const;

private:
    Body body_;
    upgrade::PrivateDatabaseOpener openCopy_;
};

} // namespace dbupdate::schema
