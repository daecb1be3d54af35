// The clock of a session, read at the start of every statement.
#include "SessionClock.h"

#include "platform/LocalClock.h"

#include <cstdio>

namespace dbupdate::embedded {

std::string currentDateText() {
    const platform::LocalDateTime now = platform::localDateTimeNow();
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return text;
}

} // namespace dbupdate::embedded
