// A run body of scripted steps, for front-end tests that need a known list of lines.
#pragma once

#include "schema/UpgradeRun.h"

#include <memory>
#include <string>
#include <vector>

namespace dbupdate::testing {

enum class StepOutcome { Succeeds, Fails, StopsRun };

struct ScriptedStep {
    StepOutcome outcome;
    std::string caption; // for StopsRun: the message of the error that stops the run
};

// Fails: listed as "ошибка: ORA-00955: name is already used by an existing object".
class ScriptedRun {
public:
    explicit ScriptedRun(std::vector<ScriptedStep> steps);

    schema::UpgradeRun upgradeRun() const;
    int runs() const { return *runs_; }

private:
    std::vector<ScriptedStep> steps_;
    std::shared_ptr<int> runs_ = std::make_shared<int>(0);
};

inline constexpr const char* scriptedFailure =
    "ORA-00955: name is already used by an existing object";

} // namespace dbupdate::testing
