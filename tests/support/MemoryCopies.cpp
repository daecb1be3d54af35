// Counts the copies of a secret left in the process's writable memory (Linux: /proc/self/maps).
#include "MemoryCopies.h"

#include <cstring>
#include <fstream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#define DBUPDATE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DBUPDATE_UNDER_ASAN 1
#endif
#endif

namespace dbupdate::testing {

bool memoryScanIsPractical() {
#ifdef DBUPDATE_UNDER_ASAN
    return false;
#else
    return true;
#endif
}

int copiesInMemory(const std::string& pattern) {
    std::ifstream maps("/proc/self/maps");
    int copies = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        if (permissions.rfind("rw", 0) != 0 || !(path.empty() || path == "[heap]"))
            continue;
        const auto dash = range.find('-');
        auto* at = reinterpret_cast<const char*>(std::stoull(range.substr(0, dash), nullptr, 16));
        const auto* end =
            reinterpret_cast<const char*>(std::stoull(range.substr(dash + 1), nullptr, 16));
        while (at < end) {
            const void* found = ::memmem(at, std::size_t(end - at), pattern.data(), pattern.size());
            if (!found)
                break;
            if (found != pattern.data())
                ++copies;
            at = static_cast<const char*>(found) + 1;
        }
    }
    return copies;
}

std::string utf16Of(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

} // namespace dbupdate::testing
