// Unicode letter case and characters of UTF-8 text, for UPPER, LOWER, INITCAP, LENGTH, SUBSTR.
#pragma once

#include <string>

namespace dbupdate::embedded {

std::string unicodeUpper(const std::string& utf8);
std::string unicodeLower(const std::string& utf8);
// The first letter of each word upper case, the others lower; words are runs of letters and
// digits.
std::string unicodeInitcap(const std::string& utf8);

std::u32string codePointsOf(const std::string& utf8);
std::string utf8Of(const std::u32string& codePoints);

} // namespace dbupdate::embedded
