// The session time zone a new session starts with, as an Oracle client chooses it.
#include "SessionTimeZone.h"

#include "platform/LocalClock.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace dbupdate::embedded {

std::string SessionTimeZone::initial() {
    if (const char* zone = std::getenv("ORA_SDTZ"); zone && *zone)
        return zone;
    const long offset = platform::currentUtcOffsetMinutes();
    const long magnitude = offset < 0 ? -offset : offset;
    char text[48];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text;
}

bool SessionTimeZone::isValid(const std::string& zone) {
    if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        for (std::size_t i : {1, 2, 4, 5})
            if (!std::isdigit(static_cast<unsigned char>(zone[i])))
                return false;
        const int minutes = std::stoi(zone.substr(1, 2)) * 60 + std::stoi(zone.substr(4, 2));
        return zone.substr(4, 2) < "60" &&
               (zone[0] == '+' ? minutes <= 14 * 60 : minutes <= 12 * 60);
    }
    if (zone.empty() || !std::isalpha(static_cast<unsigned char>(zone[0])))
        return false;
    for (char c : zone)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' &&
            c != '+')
            return false;
    return true;
}

} // namespace dbupdate::embedded
