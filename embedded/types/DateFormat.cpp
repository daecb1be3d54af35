// Oracle's date format models: TO_CHAR and TO_DATE with a model, TRUNC, ROUND, ADD_MONTHS.
#include "DateFormat.h"

#include "common/AsciiCase.h"
#include "embedded/error/EngineError.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <set>
#include <vector>

namespace dbupdate::embedded {

namespace {

// Element names in the order they are tried: a longer name before its prefixes.
constexpr std::array elementNames{"SSSSS", "YYYY", "RRRR", "MONTH", "A.M.", "P.M.", "HH24",
                                  "HH12",  "YYY",  "MON",  "DAY",   "DDD",  "YY",   "RR",
                                  "MM",    "DD",   "DY",   "HH",    "MI",   "SS",   "AM",
                                  "PM",    "WW",   "FM",   "Y",     "Q",    "D"};

constexpr std::array monthNames{"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                "MAY",       "JUNE",     "JULY",     "AUGUST",
                                "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
constexpr std::array dayNames{"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                              "THURSDAY", "FRIDAY", "SATURDAY"};

struct Element {
    std::string name;    // upper case; empty for literal text
    std::string written; // as the model has it, for the letter case of names
};

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upperAscii(text[at + i]) != prefix[i])
            return false;
    return true;
}

std::vector<Element> readModel(std::string_view model) {
    std::vector<Element> elements;
    std::size_t at = 0;
    while (at < model.size()) {
        const char c = model[at];
        if (c == '"') {
            const std::size_t close = model.find('"', at + 1);
            if (close == std::string_view::npos)
                throw EngineError(ErrorKind::DateFormatNotRecognized);
            elements.push_back({"", std::string{model.substr(at + 1, close - at - 1)}});
            at = close + 1;
            continue;
        }
        if (std::string_view(" -/,.;:").find(c) != std::string_view::npos) {
            elements.push_back({"", std::string(1, c)});
            ++at;
            continue;
        }
        bool matched = false;
        for (std::string_view name : elementNames) {
            if (startsWithNoCase(model, at, name)) {
                elements.push_back({std::string{name}, std::string{model.substr(at, name.size())}});
                at += name.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            throw EngineError(ErrorKind::DateFormatNotRecognized);
    }
    return elements;
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

DateTime civilFromDays(long long days) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    DateTime date;
    date.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    date.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2));
    return date;
}

long long secondsOf(const DateTime& date) {
    return daysFromCivil(date.year, date.month, date.day) * 86400 + date.hour * 3600 +
           date.minute * 60 + date.second;
}

DateTime fromSeconds(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime date = civilFromDays(days);
    date.hour = static_cast<int>(rest / 3600);
    date.minute = static_cast<int>(rest / 60 % 60);
    date.second = static_cast<int>(rest % 60);
    return date;
}

DateTime midnight(const DateTime& date) {
    return DateTime{date.year, date.month, date.day, 0, 0, 0};
}

// Sunday is 0, as the D element counts from 1 in an American territory.
int weekday(const DateTime& date) {
    const long long days = daysFromCivil(date.year, date.month, date.day);
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

int dayOfYear(const DateTime& date) {
    return static_cast<int>(daysFromCivil(date.year, date.month, date.day) -
                            daysFromCivil(date.year, 1, 1)) +
           1;
}

std::string digits(long long value, int width, bool fill) {
    std::string text = std::to_string(value);
    if (fill && static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

// MONTH, Month or month as the element is written; names pad to the longest one.
std::string nameInCase(std::string name, const std::string& written, std::size_t width, bool fill) {
    const bool lower = isAsciiLower(written[0]);
    const bool capitalized = !lower && written.size() > 1 && isAsciiLower(written[1]);
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower || (capitalized && i > 0))
            name[i] = lowerAscii(name[i]);
    if (fill && name.size() < width)
        name.append(width - name.size(), ' ');
    return name;
}

std::string meridian(int hour, const std::string& written) {
    const bool dots = written.size() == 4;
    std::string text = hour < 12 ? (dots ? "A.M." : "AM") : (dots ? "P.M." : "PM");
    return nameInCase(text, written, 0, false);
}

class DateReader {
public:
    DateReader(std::string_view text, const DateTime& now) : text_(text), now_(now) {}

    DateTime read(const std::vector<Element>& elements) {
        for (const auto& element : elements) {
            if (element.name.empty()) {
                skipSeparators();
                continue;
            }
            if (element.name == "FM")
                continue;
            if (!fields_.insert(fieldOf(element.name)).second)
                throw EngineError(ErrorKind::FormatCodeTwice);
            readElement(element.name);
        }
        skipBlanks();
        if (at_ < text_.size())
            throw EngineError(ErrorKind::FormatPictureEnds);
        return finish();
    }

private:
    static std::string fieldOf(const std::string& name) {
        if (name == "YYYY" || name == "YYY" || name == "YY" || name == "Y" || name == "RRRR" ||
            name == "RR")
            return "year";
        if (name == "MM" || name == "MON" || name == "MONTH")
            return "month";
        if (name == "HH" || name == "HH12" || name == "HH24")
            return "hour";
        if (name == "AM" || name == "PM" || name == "A.M." || name == "P.M.")
            return "meridian";
        if (name == "DY" || name == "DAY" || name == "D")
            return "weekday";
        return name;
    }

    void skipBlanks() {
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
    }

    // Outside FX, any punctuation in the text stands for the model's, or none at all.
    void skipSeparators() {
        while (at_ < text_.size() && !std::isalnum(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }

    int number(std::size_t maximumDigits) {
        skipBlanks();
        if (at_ >= text_.size())
            throw EngineError(ErrorKind::InputTooShort);
        int value = 0;
        std::size_t count = 0;
        while (count < maximumDigits && at_ < text_.size() &&
               std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            value = value * 10 + (text_[at_++] - '0');
            ++count;
        }
        if (count == 0)
            throw EngineError(ErrorKind::NonNumericCharacter);
        lastDigits_ = count;
        return value;
    }

    // A full name or, where allowed, its first three letters; the index, or nullopt.
    template <std::size_t N> std::optional<int> name(const std::array<const char*, N>& names) {
        skipBlanks();
        for (std::size_t i = 0; i < N; ++i)
            for (std::string_view candidate :
                 {std::string_view{names[i]}, std::string_view{names[i]}.substr(0, 3)})
                if (startsWithNoCase(text_, at_, candidate)) {
                    at_ += candidate.size();
                    return static_cast<int>(i);
                }
        return std::nullopt;
    }

    void readElement(const std::string& element) {
        if (element == "YYYY" || element == "RRRR" || element == "YYY" || element == "Y") {
            const std::size_t width = element == "YYY" ? 3 : (element == "Y" ? 1 : 4);
            const int value = number(width);
            year_ = value;
            if (element == "RRRR" && lastDigits_ <= 2)
                year_ = roundCentury(value);
            else if (width < 4)
                year_ = now_.year - now_.year % (width == 3 ? 1000 : 10) + value;
        } else if (element == "YY") {
            year_ = now_.year - now_.year % 100 + number(2);
        } else if (element == "RR") {
            const int value = number(2);
            year_ = lastDigits_ <= 2 ? roundCentury(value) : value;
        } else if (element == "MM") {
            month_ = number(2);
            if (*month_ < 1 || *month_ > 12)
                throw EngineError(ErrorKind::InvalidMonth);
        } else if (element == "MON" || element == "MONTH") {
            const auto found = name(monthNames);
            if (!found)
                throw EngineError(ErrorKind::InvalidMonth);
            month_ = *found + 1;
        } else if (element == "DD") {
            day_ = number(2);
            if (*day_ < 1 || *day_ > 31)
                throw EngineError(ErrorKind::DayOfMonth);
        } else if (element == "DY" || element == "DAY") {
            if (!name(dayNames))
                throw EngineError(ErrorKind::NotValidDayOfWeek);
        } else if (element == "D") {
            const int value = number(1);
            if (value < 1 || value > 7)
                throw EngineError(ErrorKind::NotValidDayOfWeek);
        } else if (element == "HH" || element == "HH12") {
            hour_ = number(2);
            twelveHour_ = true;
            if (*hour_ < 1 || *hour_ > 12)
                throw EngineError(ErrorKind::Hour12Range);
        } else if (element == "HH24") {
            hour_ = number(2);
            if (*hour_ > 23)
                throw EngineError(ErrorKind::HourRange);
        } else if (element == "MI") {
            minute_ = number(2);
            if (*minute_ > 59)
                throw EngineError(ErrorKind::MinuteRange);
        } else if (element == "SS") {
            second_ = number(2);
            if (*second_ > 59)
                throw EngineError(ErrorKind::SecondRange);
        } else if (element == "AM" || element == "PM" || element == "A.M." || element == "P.M.") {
            skipBlanks();
            for (std::string_view form : {"A.M.", "P.M.", "AM", "PM"})
                if (startsWithNoCase(text_, at_, form)) {
                    at_ += form.size();
                    afternoon_ = form[0] == 'P';
                    return;
                }
            throw EngineError(ErrorKind::MeridianRequired);
        } else {
            // DDD, WW, Q and SSSSS only make sense when writing a date.
            throw EngineError(ErrorKind::Unimplemented);
        }
    }

    // RR: a two-digit year in the half-century around the current year.
    int roundCentury(int twoDigits) const {
        const int century = now_.year - now_.year % 100;
        const bool currentLow = now_.year % 100 < 50;
        if (currentLow)
            return twoDigits < 50 ? century + twoDigits : century - 100 + twoDigits;
        return twoDigits < 50 ? century + 100 + twoDigits : century + twoDigits;
    }

    DateTime finish() const {
        DateTime date;
        date.year = year_.value_or(now_.year);
        date.month = month_.value_or(now_.month);
        date.day = day_.value_or(1);
        if (date.year < 1 || date.year > 9999)
            throw EngineError(ErrorKind::YearRange);
        if (date.day > daysInMonth(date.year, date.month))
            throw EngineError(ErrorKind::DateForMonth);
        int hour = hour_.value_or(0);
        if (twelveHour_)
            hour = hour % 12 + (afternoon_ ? 12 : 0);
        date.hour = hour;
        date.minute = minute_.value_or(0);
        date.second = second_.value_or(0);
        return date;
    }

    std::string_view text_;
    DateTime now_;
    std::size_t at_ = 0;
    std::size_t lastDigits_ = 0;
    std::set<std::string> fields_;
    std::optional<int> year_, month_, day_, hour_, minute_, second_;
    bool twelveHour_ = false;
    bool afternoon_ = false;
};

DateTime startOfWeek(const DateTime& date, int firstWeekday) {
    const int back = ((weekday(date) - firstWeekday) % 7 + 7) % 7;
    return fromSeconds(secondsOf(midnight(date)) - back * 86400LL);
}

// The start of the period `unit` names that holds `date`, and that period's length rule.
enum class Period { Year, Quarter, Month, Week, Day, Hour, Minute };

Period periodOf(std::string_view unit, const DateTime& date, DateTime& start) {
    const std::string upper = upperAscii(unit);
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (upper == name)
                return true;
        return false;
    };
    if (is({"SYYYY", "YYYY", "YEAR", "SYEAR", "YYY", "YY", "Y"})) {
        start = DateTime{date.year, 1, 1};
        return Period::Year;
    }
    if (is({"Q"})) {
        start = DateTime{date.year, (date.month - 1) / 3 * 3 + 1, 1};
        return Period::Quarter;
    }
    if (is({"MONTH", "MON", "MM", "RM"})) {
        start = DateTime{date.year, date.month, 1};
        return Period::Month;
    }
    if (is({"WW"})) {
        start = startOfWeek(date, weekday(DateTime{date.year, 1, 1}));
        return Period::Week;
    }
    if (is({"IW"})) {
        start = startOfWeek(date, 1);
        return Period::Week;
    }
    if (is({"W"})) {
        start = startOfWeek(date, weekday(DateTime{date.year, date.month, 1}));
        return Period::Week;
    }
    if (is({"DAY", "DY", "D"})) {
        start = startOfWeek(date, 0);
        return Period::Week;
    }
    if (is({"DDD", "DD", "J"})) {
        start = midnight(date);
        return Period::Day;
    }
    if (is({"HH", "HH12", "HH24"})) {
        start = DateTime{date.year, date.month, date.day, date.hour, 0, 0};
        return Period::Hour;
    }
    if (is({"MI"})) {
        start = DateTime{date.year, date.month, date.day, date.hour, date.minute, 0};
        return Period::Minute;
    }
    if (is({"IYYY", "IYY", "IY", "I", "CC", "SCC"}))
        throw EngineError(ErrorKind::Unimplemented);
    throw EngineError(ErrorKind::DateFormatNotRecognized);
}

} // namespace

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

std::optional<DateTime> readStoredDate(std::string_view text) {
    DateTime date;
    const std::string copy{text};
    const int read = std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &date.year, &date.month,
                                 &date.day, &date.hour, &date.minute, &date.second);
    if (read != 3 && read != 6)
        return std::nullopt;
    if (date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

std::string storedDateText(const DateTime& date) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month,
                  date.day, date.hour, date.minute, date.second);
    return buffer;
}

std::string formatDate(const DateTime& date, std::string_view model) {
    std::string text;
    bool fill = true;
    for (const auto& element : readModel(model)) {
        const std::string& name = element.name;
        if (name.empty())
            text += element.written;
        else if (name == "FM")
            fill = !fill;
        else if (name == "YYYY" || name == "RRRR")
            text += digits(date.year, 4, fill);
        else if (name == "YYY")
            text += digits(date.year % 1000, 3, fill);
        else if (name == "YY" || name == "RR")
            text += digits(date.year % 100, 2, fill);
        else if (name == "Y")
            text += digits(date.year % 10, 1, fill);
        else if (name == "Q")
            text += digits((date.month - 1) / 3 + 1, 1, fill);
        else if (name == "MM")
            text += digits(date.month, 2, fill);
        else if (name == "MON")
            text += nameInCase(std::string{monthNames[date.month - 1]}.substr(0, 3),
                               element.written, 0, false);
        else if (name == "MONTH")
            text += nameInCase(monthNames[date.month - 1], element.written, 9, fill);
        else if (name == "WW")
            text += digits((dayOfYear(date) - 1) / 7 + 1, 2, fill);
        else if (name == "D")
            text += digits(weekday(date) + 1, 1, fill);
        else if (name == "DD")
            text += digits(date.day, 2, fill);
        else if (name == "DDD")
            text += digits(dayOfYear(date), 3, fill);
        else if (name == "DY")
            text += nameInCase(
                std::string{dayNames[static_cast<std::size_t>(weekday(date))]}.substr(0, 3),
                element.written, 0, false);
        else if (name == "DAY")
            text += nameInCase(dayNames[static_cast<std::size_t>(weekday(date))], element.written,
                               9, fill);
        else if (name == "HH" || name == "HH12")
            text += digits(date.hour % 12 == 0 ? 12 : date.hour % 12, 2, fill);
        else if (name == "HH24")
            text += digits(date.hour, 2, fill);
        else if (name == "MI")
            text += digits(date.minute, 2, fill);
        else if (name == "SS")
            text += digits(date.second, 2, fill);
        else if (name == "SSSSS")
            text += digits(date.hour * 3600 + date.minute * 60 + date.second, 5, fill);
        else
            text += meridian(date.hour, element.written);
    }
    return text;
}

DateTime parseDate(std::string_view text, std::string_view model, const DateTime& now) {
    return DateReader(text, now).read(readModel(model));
}

DateTime truncateDate(const DateTime& date, std::string_view unit) {
    DateTime start;
    periodOf(unit, date, start);
    return start;
}

DateTime roundDate(const DateTime& date, std::string_view unit) {
    DateTime start;
    switch (periodOf(unit, date, start)) {
    case Period::Year:
        return date.month >= 7 ? DateTime{date.year + 1, 1, 1} : start;
    case Period::Quarter:
        // A quarter rounds up from the sixteenth day of its second month.
        if (date.month - start.month == 2 || (date.month - start.month == 1 && date.day >= 16))
            return addMonths(start, 3);
        return start;
    case Period::Month:
        return date.day >= 16 ? addMonths(start, 1) : start;
    case Period::Week:
        return secondsOf(date) - secondsOf(start) >= 7 * 86400 / 2
                   ? fromSeconds(secondsOf(start) + 7 * 86400)
                   : start;
    case Period::Day:
        return date.hour >= 12 ? fromSeconds(secondsOf(start) + 86400) : start;
    case Period::Hour:
        return date.minute >= 30 ? fromSeconds(secondsOf(start) + 3600) : start;
    case Period::Minute:
        return date.second >= 30 ? fromSeconds(secondsOf(start) + 60) : start;
    }
    return start;
}

DateTime nextDay(const DateTime& date, std::string_view dayName) {
    // The full name or its abbreviation, in any letter case; what follows the abbreviation
    // is not read.
    for (std::size_t day = 0; day < dayNames.size(); ++day) {
        const std::string_view name = dayNames[day];
        if (!startsWithNoCase(dayName, 0, name.substr(0, 3)))
            continue;
        const int ahead = (static_cast<int>(day) - weekday(date) + 6) % 7 + 1;
        const long long days = daysFromCivil(date.year, date.month, date.day) + ahead;
        if (days > daysFromCivil(9999, 12, 31))
            throw EngineError(ErrorKind::YearRange);
        DateTime result = civilFromDays(days);
        result.hour = date.hour;
        result.minute = date.minute;
        result.second = date.second;
        return result;
    }
    throw EngineError(ErrorKind::NotValidDayOfWeek);
}

DateTime addMonths(const DateTime& date, long long months) {
    const long long index = date.year * 12LL + (date.month - 1) + months;
    if (index < 12 || index >= 10000 * 12LL)
        throw EngineError(ErrorKind::YearRange);
    DateTime result = date;
    result.year = static_cast<int>(index / 12);
    result.month = static_cast<int>(index % 12) + 1;
    const int last = daysInMonth(result.year, result.month);
    if (date.day == daysInMonth(date.year, date.month) || date.day > last)
        result.day = last;
    return result;
}

} // namespace dbupdate::embedded
