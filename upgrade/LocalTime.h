// The computer's own time-zone facts.
#pragma once

#include <cstdint>

namespace dbupdate::upgrade {

// The local standard (not daylight-saving) offset from UTC in minutes, east positive.
std::int32_t localStandardOffsetMinutes();

} // namespace dbupdate::upgrade
