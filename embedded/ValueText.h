// Oracle's rules for numbers, dates and raw data written as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dbupdate::embedded {

// Shortest decimal form that reads back as the same double, never in exponent form: "1.5", "2".
std::string formatReal(double value);

// 'YYYY-MM-DD' or 'YYYY-MM-DD HH:MM:SS' as the stored DATE text "YYYY-MM-DD HH:MM:SS".
std::optional<std::string> normalizeDate(std::string_view text);

std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);

// Number of characters of UTF-8 text.
std::size_t characterCount(std::string_view text);

} // namespace dbupdate::embedded
