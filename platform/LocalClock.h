// The computer's clock as its own time zone shows it.
#pragma once

namespace dbupdate::platform {

struct LocalDateTime {
    int year;
    int month; // 1 to 12
    int day;
    int hour;
    int minute;
    int second;
};

// Now, in the local time zone.
LocalDateTime localDateTimeNow();

// The local offset from UTC now, in minutes east of it, daylight saving included while it is
// in effect.
int currentUtcOffsetMinutes();

} // namespace dbupdate::platform
