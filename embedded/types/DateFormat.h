// Oracle's date format models: TO_CHAR and TO_DATE with a model, TRUNC, ROUND, ADD_MONTHS.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dbupdate::embedded {

struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The stored DATE text "YYYY-MM-DD HH:MM:SS" (or the date alone) and back.
std::optional<DateTime> readStoredDate(std::string_view text);
std::string storedDateText(const DateTime& date);

int daysInMonth(int year, int month);

// Each throws EngineError with Oracle's error for a bad model or a text that does not fit it.
std::string formatDate(const DateTime& date, std::string_view model);
// Fields the text leaves out come from `now`'s year and month, the first day, midnight.
DateTime parseDate(std::string_view text, std::string_view model, const DateTime& now);
// TRUNC(date, unit) and ROUND(date, unit); the unit defaults to 'DD'.
DateTime truncateDate(const DateTime& date, std::string_view unit);
DateTime roundDate(const DateTime& date, std::string_view unit);
// NEXT_DAY: the first day after `date` named `dayName` (in full or its first three letters),
// at the same time of day. ORA-01846 for another name.
DateTime nextDay(const DateTime& date, std::string_view dayName);
// The last day of a month stays the last day; a day past the new month's end becomes it.
DateTime addMonths(const DateTime& date, long long months);

} // namespace dbupdate::embedded
