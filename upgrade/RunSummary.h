// The text shown when a run that listed steps has finished.
#pragma once

#include <cstdint>
#include <string>

namespace dbupdate::upgrade {

std::string runSummary(std::int32_t good, std::int32_t bad);

} // namespace dbupdate::upgrade
