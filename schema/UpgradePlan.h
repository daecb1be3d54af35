// The whole upgrade to 7.10: the main sequence, then every step group in order.
#pragma once

#include "upgrade/Step.h"
#include "upgrade/Upgrade.h"

#include <string>
#include <vector>

namespace dbupdate::schema {

struct StepGroup {
    std::string name; // "Version_7_2" ...
    std::vector<upgrade::Step> steps;
};

const std::vector<upgrade::Step>& mainSequence();
const std::vector<StepGroup>& stepGroups();

// The run frame's content: the main sequence, then Version_7_2 ... Version_7_10.
void runFullUpgrade(upgrade::Upgrade& upgrade);

} // namespace dbupdate::schema
