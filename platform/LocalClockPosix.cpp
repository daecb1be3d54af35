// The computer's clock as its own time zone shows it: POSIX.
#include "LocalClock.h"

namespace dbupdate::platform {

std::tm localCalendarTime(std::time_t moment) {
    std::tm local{};
    ::localtime_r(&moment, &local);
    return local;
}

int currentUtcOffsetMinutes() {
    return static_cast<int>(localCalendarTime(std::time(nullptr)).tm_gmtoff / 60);
}

} // namespace dbupdate::platform
