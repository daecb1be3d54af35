// The statements of the two type corrections: POWER from NUMBER to FLOAT(48) through POWER_.
#pragma once

#include <string>
#include <vector>

namespace dbupdate::schema {

// In the order they run; each is probed on its own, so a correction stopped half-way goes on.
const std::vector<std::string>& profilePowerTypeCorrection();
const std::vector<std::string>& unitPowerTypeCorrection();

} // namespace dbupdate::schema
