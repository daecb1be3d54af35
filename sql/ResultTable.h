// Query rows laid out in aligned columns under headings and underlines, as on a terminal.
#pragma once

#include "ConsoleSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace dbupdate::sql {

using ResultRow = std::vector<std::optional<std::string>>;

// Each column is as wide as its heading or its widest value, whichever is wider, counted in
// characters; a column whose values are all numbers is aligned right, others left. Columns
// are separated by one blank. A row wider than the line size goes on over further lines,
// breaking between columns. NULL shows as the NULL text. Trailing blanks are dropped.
std::string layOutRows(const std::vector<std::string>& headings, const std::vector<ResultRow>& rows,
                       const ConsoleSettings& settings);

// The characters (not bytes) of UTF-8 `text`.
std::size_t displayWidth(const std::string& text);

} // namespace dbupdate::sql
