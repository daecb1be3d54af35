// Oracle's rules for numbers, dates and raw data written as text.
#pragma once

#include "embedded/error/ErrorKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbupdate::embedded {

// Shortest decimal form that reads back as the same double, never in exponent form: "1.5", "2".
std::string formatReal(double value);

// 'YYYY-MM-DD' or 'YYYY-MM-DD HH:MM:SS' as the stored DATE text "YYYY-MM-DD HH:MM:SS".
std::optional<std::string> normalizeDate(std::string_view text);
// Why normalizeDate refused `text`, as Oracle reports it: ORA-01861 for the wrong shape,
// ORA-01843 for the month, ORA-01847 for a day outside 1-31, ORA-01839 for a day the month
// lacks, ORA-01850/01851/01852 for the time.
ErrorKind dateError(std::string_view text);

std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);

// Number of characters of UTF-8 text.
std::size_t characterCount(std::string_view text);

} // namespace dbupdate::embedded
