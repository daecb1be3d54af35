// Listed texts with their control characters shown, so an object name cannot forge list lines.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::upgrade {

// `text` with each control character (below U+0020, and DEL) written as an escape: "\n", "\r",
// "\t", or "\x" and two hex digits. Every other byte, a backslash too, stays as it is.
std::string visibleText(std::string_view text);

} // namespace dbupdate::upgrade
