// A run body of scripted steps.
#include "ScriptedRun.h"

#include "upgrade/Step.h"

namespace dbupdate::testing {

ScriptedRun::ScriptedRun(std::vector<ScriptedStep> steps) : steps_(std::move(steps)) {}

schema::UpgradeRun ScriptedRun::upgradeRun() const {
    return schema::UpgradeRun([steps = steps_, runs = runs_](upgrade::Upgrade& upgrade) {
        ++*runs;
        for (const ScriptedStep& step : steps) {
            // A failing column probe makes the runner list the change.
            switch (step.outcome) {
            case StepOutcome::Succeeds:
                upgrade.run(upgrade::ColumnProbe{"ABSENT UNTIL ALTER " + step.caption,
                                                 "ALTER " + step.caption, step.caption});
                break;
            case StepOutcome::Fails:
                upgrade.run(upgrade::ColumnProbe{
                    "FAIL probe", std::string("FAIL ") + scriptedFailure, step.caption});
                break;
            case StepOutcome::StopsRun:
                upgrade.run(upgrade::UnlistedStatement{"FAIL " + step.caption});
                break;
            }
        }
    });
}

} // namespace dbupdate::testing
