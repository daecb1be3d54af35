// The computer's clock as its own time zone shows it: Win32.
#include "LocalClock.h"

#include <windows.h>

// Both from the system's time-zone settings, as the system's other programs read them; the C
// runtime's localtime would follow a TZ variable instead.
namespace dbupdate::platform {

LocalDateTime localDateTimeNow() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

int currentUtcOffsetMinutes() {
    TIME_ZONE_INFORMATION zone{};
    const DWORD now = ::GetTimeZoneInformation(&zone);
    if (now == TIME_ZONE_ID_INVALID)
        return 0;
    // The biases are minutes west of UTC; the standard one applies also when the zone has no
    // daylight saving (TIME_ZONE_ID_UNKNOWN).
    const LONG bias =
        zone.Bias + (now == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
    return static_cast<int>(-bias);
}

} // namespace dbupdate::platform
