// Oracle's rules for numbers, dates and raw data written as text.
#include "ValueText.h"

#include <charconv>
#include <cmath>

namespace dbupdate::embedded {

namespace {

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

int monthLength(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || !isDecimalDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::string formatReal(double value) {
    if (value == 0)
        return "0";
    if (std::isinf(value))
        return value > 0 ? "~" : "-~"; // how Oracle prints BINARY_DOUBLE infinity
    // The shortest digits that read back as the same double, written out without an exponent.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    const int exponent = std::stoi(std::string(scientific.substr(e + 1)));
    std::string text = negative ? "-" : "";
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
        text += digits;
        text.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        text.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
        text += '.';
        text.append(digits, static_cast<std::size_t>(exponent) + 1);
    }
    return text;
}

std::optional<std::string> normalizeDate(std::string_view text) {
    if (text.size() != 10 && text.size() != 19)
        return std::nullopt;
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    if (!year || !month || !day || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > monthLength(*year, *month))
        return std::nullopt;
    if (text.size() == 10)
        return std::string{text} + " 00:00:00";
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || !hour || !minute || !second ||
        *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return std::string{text};
}

ErrorKind dateError(std::string_view text) {
    if (text.size() != 10 && text.size() != 19)
        return ErrorKind::LiteralFormat;
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    if (!year || !month || !day || text[4] != '-' || text[7] != '-')
        return ErrorKind::LiteralFormat;
    if (text.size() == 19) {
        const auto hour = digitsAt(text, 11, 2);
        const auto minute = digitsAt(text, 14, 2);
        const auto second = digitsAt(text, 17, 2);
        if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || !hour || !minute || !second)
            return ErrorKind::LiteralFormat;
    }
    if (*month < 1 || *month > 12)
        return ErrorKind::InvalidMonth;
    if (*day < 1 || *day > 31)
        return ErrorKind::DayOfMonth;
    if (*day > monthLength(*year, *month))
        return ErrorKind::DateForMonth;
    if (text.size() == 19) {
        if (*digitsAt(text, 11, 2) > 23)
            return ErrorKind::HourRange;
        if (*digitsAt(text, 14, 2) > 59)
            return ErrorKind::MinuteRange;
        return ErrorKind::SecondRange;
    }
    return ErrorKind::LiteralFormat;
}

std::string toHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

std::optional<std::string> fromHex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    std::size_t at = 0;
    if (hex.size() % 2 == 1) {
        const int low = nibble(hex[0]);
        if (low < 0)
            return std::nullopt;
        bytes += static_cast<char>(low);
        at = 1;
    }
    for (; at < hex.size(); at += 2) {
        const int high = nibble(hex[at]);
        const int low = nibble(hex[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace dbupdate::embedded
