// The run both front-ends share.
#include "UpgradeRun.h"

#include "UpgradePlan.h"
#include "upgrade/InvalidObjects.h"
#include "upgrade/RunLock.h"

namespace dbupdate::schema {

UpgradeRun UpgradeRun::full() {
    return UpgradeRun(schema::runFullUpgrade);
}

RunCounts UpgradeRun::run(upgrade::Query& query, upgrade::StepSink& sink,
                          const std::atomic<bool>* stopRequested,
                          std::chrono::milliseconds lockWait) const {
    upgrade::lockForRun(query.connection(), sink);
    upgrade::LockWaitConnection waiting(query.connection(), sink, {.budget = lockWait});
    upgrade::Query waitingQuery(waiting);
    upgrade::Upgrade upgrade(waitingQuery, sink);
    upgrade::SessionInfo session(waiting);
    session.startRun();
    upgrade.reportTo(session);
    if (stopRequested)
        upgrade.stopBetweenStepsWhen(*stopRequested);
    body_(upgrade);
    upgrade::noticeInvalidObjects(query.connection(), sink);
    return RunCounts{upgrade.good(), upgrade.bad()};
}

} // namespace dbupdate::schema
