// The whole upgrade to 7.10: the main sequence, then every step group in order.
#include "UpgradePlan.h"

namespace dbupdate::schema {

void runFullUpgrade(upgrade::Upgrade& upgrade) {
    upgrade.run(mainSequence());
    for (const StepGroup& group : stepGroups())
        upgrade.run(group.steps);
}

} // namespace dbupdate::schema
