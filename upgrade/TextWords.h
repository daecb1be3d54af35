// The words of an SQL text, found without parsing it: what names a statement, view or trigger
// may hold.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dbupdate::upgrade {

// The runs of name characters (ASCII letters and digits, "_", "$", "#", and every byte of a
// non-ASCII character) in `text`, in order and as written; everything else separates them.
std::vector<std::string> wordsOf(std::string_view text);

// Each word of `text` as written and in upper case: every name it holds, and perhaps more.
std::set<std::string> namesMentioned(std::string_view text);

} // namespace dbupdate::upgrade
