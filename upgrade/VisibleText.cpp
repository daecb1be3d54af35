// Listed texts with their control characters shown, so an object name cannot forge list lines.
#include "VisibleText.h"

namespace dbupdate::upgrade {

std::string visibleText(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string visible;
    visible.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            visible += c;
        } else if (c == '\n') {
            visible += "\\n";
        } else if (c == '\r') {
            visible += "\\r";
        } else if (c == '\t') {
            visible += "\\t";
        } else {
            visible += "\\x";
            visible += hexDigits[byte >> 4];
            visible += hexDigits[byte & 0xf];
        }
    }
    return visible;
}

} // namespace dbupdate::upgrade
