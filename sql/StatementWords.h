// The leading words of a statement, which tell what kind it is, past comments and parentheses.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dbupdate::sql {

// Up to `count` leading words of `text`, upper case, skipping blanks, "(" and comments.
std::vector<std::string> leadingWords(const std::string& text, std::size_t count);

// `text` with its ASCII letters in upper case, as console commands and their words compare.
std::string upperAscii(std::string text);

} // namespace dbupdate::sql
