// The computer's clock as its own time zone shows it.
#pragma once

#include <ctime>

namespace dbupdate::platform {

// The calendar time in the local time zone at the given moment.
std::tm localCalendarTime(std::time_t moment);

// The local offset from UTC now, in minutes east of it, daylight saving included while it is
// in effect.
int currentUtcOffsetMinutes();

} // namespace dbupdate::platform
