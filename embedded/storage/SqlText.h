// Small helpers for building SQL text.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::embedded {

// Appends `item` to `list`, after `separator` unless the list is still empty.
inline void appendItem(std::string& list, std::string_view item,
                       std::string_view separator = ", ") {
    if (!list.empty())
        list += separator;
    list += item;
}

} // namespace dbupdate::embedded
