// The session time zone a new session starts with, as an Oracle client chooses it.
#pragma once

#include <string>

namespace dbupdate::embedded {

class SessionTimeZone {
public:
    // ORA_SDTZ when set (an offset or a region name, as is), else the computer's current
    // offset from UTC as +HH:MM.
    static std::string initial();
    // True for [+-]HH:MM within -12:00..+14:00 or a region name such as Europe/Moscow.
    static bool isValid(const std::string& zone);
};

} // namespace dbupdate::embedded
