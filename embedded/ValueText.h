// Oracle's rules for numbers, dates and raw data written as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbupdate::embedded {

struct NumberValue {
    bool isInteger = true;
    std::int64_t integer = 0;
    double real = 0;
    double asDouble() const { return isInteger ? static_cast<double>(integer) : real; }
};

// Text in Oracle's number syntax ([+-]digits[.digits][E[+-]digits], blanks around allowed).
std::optional<NumberValue> parseNumber(std::string_view text);

// False beyond Oracle's NUMBER range (magnitudes of 1E126 and more).
bool isWithinNumberRange(const NumberValue& number);

// Shortest decimal form that reads back as the same double, never in exponent form: "1.5", "2".
std::string formatReal(double value);

// 'YYYY-MM-DD' or 'YYYY-MM-DD HH:MM:SS' as the stored DATE text "YYYY-MM-DD HH:MM:SS".
std::optional<std::string> normalizeDate(std::string_view text);

std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);

// Number of characters of UTF-8 text.
std::size_t characterCount(std::string_view text);

} // namespace dbupdate::embedded
