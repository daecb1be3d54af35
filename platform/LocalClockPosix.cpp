// The computer's clock as its own time zone shows it: POSIX, where TZ can choose the zone.
#include "LocalClock.h"

#include <ctime>

namespace dbupdate::platform {

namespace {

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

} // namespace

LocalDateTime localDateTimeNow() {
    const std::tm local = localNow();
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

int currentUtcOffsetMinutes() {
    return static_cast<int>(localNow().tm_gmtoff / 60);
}

} // namespace dbupdate::platform
