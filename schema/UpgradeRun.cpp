// The run both front-ends share.
#include "UpgradeRun.h"

#include "UpgradePlan.h"
#include "upgrade/InvalidObjects.h"
#include "upgrade/RunLock.h"

namespace dbupdate::schema {

UpgradeRun UpgradeRun::full(upgrade::PrivateDatabaseOpener openCopy) {
    return UpgradeRun(schema::runFullUpgrade, std::move(openCopy));
}

RunCounts UpgradeRun::run(upgrade::Query& query, upgrade::StepSink& sink,
                          const std::atomic<bool>* stopRequested,
                          std::chrono::milliseconds lockWait) const {
    upgrade::lockForRun(query.connection(), sink);
    // Over a link each probe costs a round trip; the copy needs a fixed few. A stop asked
    // for meanwhile is left to the normal path, which ends before its first step.
    if (openCopy_ && !query.connection().answersLocally() &&
        upgrade::runChangesNothing(query.connection(), body_, openCopy_) &&
        !(stopRequested && *stopRequested)) {
        upgrade::noticeInvalidObjects(query.connection(), sink);
        return RunCounts{};
    }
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
