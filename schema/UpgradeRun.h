// The run both front-ends share: every step of the upgrade through one query object.
#pragma once

#include "upgrade/LockWait.h"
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
    static UpgradeRun full();

    explicit UpgradeRun(Body body) : body_(std::move(body)) {}

    // Takes the run lock, then lists every change into `sink`, and at the end gives a notice
    // naming the schema's objects the server reports as invalid. An error that stops the run
    // propagates; the lines listed so far stay with the sink. When `stopRequested` is given and
    // turns true, the run ends with upgrade::RunStopped before the next step. A statement kept
    // from a lock longer than `lockWait` stops the run with upgrade::LockWaitExceeded.
    RunCounts run(upgrade::Query& query, upgrade::StepSink& sink,
                  const std::atomic<bool>* stopRequested = nullptr,
                  std::chrono::milliseconds lockWait = upgrade::defaultLockWait) const;

private:
    Body body_;
};

} // namespace dbupdate::schema
