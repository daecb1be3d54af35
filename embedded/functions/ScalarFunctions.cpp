// The string, conversion and date functions the engine registers with SQLite (ora_substr, …).
#include "SqlFunctions.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/storage/StoredNumber.h"
#include "embedded/types/DateFormat.h"
#include "embedded/types/Decimal.h"
#include "embedded/types/NlsParameters.h"
#include "embedded/types/NumberFormat.h"
#include "embedded/types/UnicodeText.h"
#include "embedded/types/ValueText.h"

#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace dbupdate::embedded {

namespace {

using Arguments = sqlite3_value**;

bool isNull(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(value) == 0);
}

std::u32string characters(sqlite3_value* value) {
    return codePointsOf(implicitText(value));
}

void resultText(sqlite3_context* context, const std::string& text) {
    // Oracle has no empty text: '' is NULL.
    if (text.empty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void resultText(sqlite3_context* context, const std::u32string& text) {
    resultText(context, utf8Of(text));
}

void resultDate(sqlite3_context* context, const DateTime& date) {
    resultText(context, storedDateText(date));
}

double numberArgument(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT:
        if (auto number = Decimal::parse(implicitText(value)))
            return number->toDouble();
        throw EngineError(ErrorKind::InvalidNumber);
    default:
        throw EngineError(ErrorKind::InconsistentTypes, {"NUMBER", "BINARY"});
    }
}

// A number argument kept exact, for what must round on its decimal digits.
Decimal decimalArgument(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (auto number = decimalOf(value))
            return *number;
        throw EngineError(ErrorKind::NumericOverflow);
    case SQLITE_TEXT:
        if (auto number = Decimal::parse(implicitText(value)))
            return *number;
        throw EngineError(ErrorKind::InvalidNumber);
    default:
        throw EngineError(ErrorKind::InconsistentTypes, {"NUMBER", "BINARY"});
    }
}

// Positions and lengths are truncated to integers, as Oracle does.
long long integerArgument(sqlite3_value* value) {
    const double number = std::trunc(numberArgument(value));
    if (!std::isfinite(number) || std::fabs(number) > 4e18)
        throw EngineError(ErrorKind::InvalidNumber);
    return static_cast<long long>(number);
}

DateTime dateArgument(sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        throw EngineError(ErrorKind::InconsistentTypes, {"DATE", "NUMBER"});
    const auto date = readStoredDate(implicitText(value));
    if (!date)
        throw EngineError(ErrorKind::LiteralFormat);
    return *date;
}

std::string textArgument(sqlite3_value* value) {
    return implicitText(value);
}

// Runs `body`, turning an engine error into the function's failure (see ErrorSlot). Any
// NULL argument among the first `required` makes the result NULL without calling `body`.
template <void (*Body)(sqlite3_context*, int, Arguments), int Required>
void guarded(sqlite3_context* context, int count, Arguments args) {
    for (int i = 0; i < count && i < Required; ++i)
        if (isNull(args[i])) {
            sqlite3_result_null(context);
            return;
        }
    try {
        Body(context, count, args);
    } catch (const EngineError& error) {
        ErrorSlot::fail(context, error);
    }
}

void upper(sqlite3_context* context, int, Arguments args) {
    resultText(context, unicodeUpper(textArgument(args[0])));
}

void lower(sqlite3_context* context, int, Arguments args) {
    resultText(context, unicodeLower(textArgument(args[0])));
}

void initcap(sqlite3_context* context, int, Arguments args) {
    resultText(context, unicodeInitcap(textArgument(args[0])));
}

void length(sqlite3_context* context, int, Arguments args) {
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(characters(args[0]).size()));
}

// SUBSTR(s, position [, length]): position 0 is 1, a negative one counts from the end.
void substr(sqlite3_context* context, int count, Arguments args) {
    const std::u32string text = characters(args[0]);
    long long position = integerArgument(args[1]);
    const long long size = static_cast<long long>(text.size());
    if (position == 0)
        position = 1;
    if (position < 0)
        position += size + 1;
    if (position < 1 || position > size) {
        sqlite3_result_null(context);
        return;
    }
    long long wanted = size - position + 1;
    if (count > 2) {
        if (isNull(args[2])) {
            sqlite3_result_null(context);
            return;
        }
        wanted = std::min(wanted, integerArgument(args[2]));
    }
    if (wanted < 1) {
        sqlite3_result_null(context);
        return;
    }
    resultText(context, text.substr(static_cast<std::size_t>(position - 1),
                                    static_cast<std::size_t>(wanted)));
}

// INSTR(s, sub [, position [, occurrence]]): a negative position searches backwards from
// that far from the end.
void instr(sqlite3_context* context, int count, Arguments args) {
    const std::u32string text = characters(args[0]);
    const std::u32string part = characters(args[1]);
    const long long position = count > 2 ? integerArgument(args[2]) : 1;
    const long long occurrence = count > 3 ? integerArgument(args[3]) : 1;
    if (occurrence < 1)
        throw EngineError(ErrorKind::ArgumentOutOfRange, {std::to_string(occurrence)});
    const long long size = static_cast<long long>(text.size());
    if (position == 0 || std::llabs(position) > size) {
        sqlite3_result_int64(context, 0);
        return;
    }
    long long found = 0;
    long long seen = 0;
    if (position > 0) {
        for (std::size_t at = static_cast<std::size_t>(position - 1);
             (at = text.find(part, at)) != std::u32string::npos; ++at)
            if (++seen == occurrence) {
                found = static_cast<long long>(at) + 1;
                break;
            }
    } else {
        for (long long at = size + position; at >= 0; --at)
            if (text.compare(static_cast<std::size_t>(at), part.size(), part) == 0 &&
                ++seen == occurrence) {
                found = at + 1;
                break;
            }
    }
    sqlite3_result_int64(context, found);
}

template <bool Left> void pad(sqlite3_context* context, int count, Arguments args) {
    const std::u32string text = characters(args[0]);
    const long long wanted = integerArgument(args[1]);
    std::u32string filler = U" ";
    if (count > 2) {
        if (isNull(args[2])) {
            sqlite3_result_null(context);
            return;
        }
        filler = characters(args[2]);
    }
    if (wanted < 1) {
        sqlite3_result_null(context);
        return;
    }
    const std::size_t size = static_cast<std::size_t>(std::min<long long>(wanted, 32767));
    if (text.size() >= size) {
        resultText(context, text.substr(0, size));
        return;
    }
    std::u32string padding;
    while (padding.size() < size - text.size())
        padding += filler;
    padding.resize(size - text.size());
    resultText(context, Left ? padding + text : text + padding);
}

std::u32string trimmed(const std::u32string& text, const std::u32string& set, bool leading,
                       bool trailing) {
    std::size_t begin = 0, end = text.size();
    while (leading && begin < end && set.find(text[begin]) != std::u32string::npos)
        ++begin;
    while (trailing && end > begin && set.find(text[end - 1]) != std::u32string::npos)
        --end;
    return text.substr(begin, end - begin);
}

template <bool Leading, bool Trailing>
void trimSet(sqlite3_context* context, int count, Arguments args) {
    std::u32string set = U" ";
    if (count > 1) {
        if (isNull(args[1])) {
            sqlite3_result_null(context);
            return;
        }
        set = characters(args[1]);
    }
    resultText(context, trimmed(characters(args[0]), set, Leading, Trailing));
}

// TRIM's character must be exactly one.
template <bool Leading, bool Trailing>
void trimCharacter(sqlite3_context* context, int count, Arguments args) {
    if (count > 1 && characters(args[1]).size() != 1)
        throw EngineError(ErrorKind::TrimSetLength);
    trimSet<Leading, Trailing>(context, count, args);
}

void replace(sqlite3_context* context, int count, Arguments args) {
    const std::u32string text = characters(args[0]);
    if (count < 2 || isNull(args[1])) {
        resultText(context, text);
        return;
    }
    const std::u32string search = characters(args[1]);
    const std::u32string replacement =
        count > 2 && !isNull(args[2]) ? characters(args[2]) : std::u32string{};
    std::u32string result;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(search, at)) != std::u32string::npos;
         at = found + search.size())
        result += text.substr(at, found - at) + replacement;
    result += text.substr(at);
    resultText(context, result);
}

// ora_to_char(value, kind [, model [, nls]]): kind 'D' a date, 'N' a number, 'T' text.
void toChar(sqlite3_context* context, int count, Arguments args) {
    const std::string kind = textArgument(args[1]);
    const bool hasModel = count > 2;
    if ((hasModel && isNull(args[2])) || (count > 3 && isNull(args[3]))) {
        sqlite3_result_null(context);
        return;
    }
    if (kind == "D") {
        const DateTime date = dateArgument(args[0]);
        if (count > 3)
            checkDateNls(textArgument(args[3]));
        resultText(context,
                   hasModel ? formatDate(date, textArgument(args[2])) : storedDateText(date));
    } else if (kind == "T" && !hasModel) {
        resultText(context, textArgument(args[0]));
    } else if (hasModel) {
        const NumberSymbols symbols =
            count > 3 ? readNumberNls(textArgument(args[3])) : NumberSymbols{};
        resultText(context, formatNumber(decimalArgument(args[0]), textArgument(args[2]), symbols));
    } else {
        numberArgument(args[0]);
        resultText(context, implicitText(args[0]));
    }
}

DateTime statementNow(sqlite3_context* context) {
    const auto& state = *static_cast<SessionState*>(sqlite3_user_data(context));
    return readStoredDate(state.statementTime).value_or(DateTime{});
}

void toDate(sqlite3_context* context, int count, Arguments args) {
    const std::string text = textArgument(args[0]);
    if (count < 2) {
        const auto date = normalizeDate(text);
        if (!date)
            throw EngineError(ErrorKind::LiteralFormat);
        resultText(context, *date);
        return;
    }
    if (isNull(args[1])) {
        sqlite3_result_null(context);
        return;
    }
    resultDate(context, parseDate(text, textArgument(args[1]), statementNow(context)));
}

void toNumber(sqlite3_context* context, int count, Arguments args) {
    if (count > 1 && isNull(args[1])) {
        sqlite3_result_null(context);
        return;
    }
    const int type = sqlite3_value_type(args[0]);
    if (count < 2 && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
        sqlite3_result_value(context, args[0]);
        return;
    }
    const std::string text = count > 1
                                 ? readNumberText(textArgument(args[0]), textArgument(args[1]))
                                 : textArgument(args[0]);
    const auto number = Decimal::parse(text);
    if (!number)
        throw EngineError(ErrorKind::InvalidNumber);
    resultStoredNumber(context, *number);
}

// ora_translate(text, from, to): each character of `from` in `text` becomes the one at its
// place in `to`, or is dropped where `to` is shorter.
void translate(sqlite3_context* context, int, Arguments args) {
    const std::u32string from = characters(args[1]);
    const std::u32string to = characters(args[2]);
    std::u32string result;
    for (char32_t c : characters(args[0])) {
        const auto at = from.find(c);
        if (at == std::u32string::npos)
            result += c;
        else if (at < to.size())
            result += to[at];
    }
    resultText(context, result);
}

bool isLastDayOfMonth(const DateTime& date) {
    return date.day == daysInMonth(date.year, date.month);
}

// ora_months_between(d1, d2): whole months when the days of the month are the same or both
// last ones; otherwise the rest counts in 31-day months, to the second.
void monthsBetween(sqlite3_context* context, int, Arguments args) {
    const DateTime later = dateArgument(args[0]);
    const DateTime earlier = dateArgument(args[1]);
    const Decimal months(static_cast<std::int64_t>(later.year - earlier.year) * 12 +
                         (later.month - earlier.month));
    if (later.day == earlier.day || (isLastDayOfMonth(later) && isLastDayOfMonth(earlier))) {
        resultStoredNumber(context, months);
        return;
    }
    const std::int64_t seconds = static_cast<std::int64_t>(later.day - earlier.day) * 86400 +
                                 (later.hour - earlier.hour) * 3600 +
                                 (later.minute - earlier.minute) * 60 +
                                 (later.second - earlier.second);
    resultStoredNumber(context, months + Decimal(seconds) / Decimal(31 * 86400));
}

void addMonthsTo(sqlite3_context* context, int, Arguments args) {
    resultDate(context, addMonths(dateArgument(args[0]), integerArgument(args[1])));
}

void nextDayAfter(sqlite3_context* context, int, Arguments args) {
    resultDate(context, nextDay(dateArgument(args[0]), textArgument(args[1])));
}

template <DateTime (*Operation)(const DateTime&, std::string_view)>
void dateUnit(sqlite3_context* context, int count, Arguments args) {
    if (count > 1 && isNull(args[1])) {
        sqlite3_result_null(context);
        return;
    }
    resultDate(context, Operation(dateArgument(args[0]), count > 1 ? textArgument(args[1]) : "DD"));
}

} // namespace

void registerScalarFunctions(sqlite3* db, SessionState& state) {
    struct Function {
        const char* name;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic = true;
    };
    // The translator checks the number of arguments; each accepts any count it allows.
    static constexpr Function functions[] = {
        {"ora_upper", guarded<upper, 1>},
        {"ora_lower", guarded<lower, 1>},
        {"ora_initcap", guarded<initcap, 1>},
        {"ora_length", guarded<length, 1>},
        {"ora_substr", guarded<substr, 2>},
        {"ora_instr", guarded<instr, 4>},
        {"ora_lpad", guarded<pad<true>, 2>},
        {"ora_rpad", guarded<pad<false>, 2>},
        {"ora_ltrim", guarded<trimSet<true, false>, 1>},
        {"ora_rtrim", guarded<trimSet<false, true>, 1>},
        {"ora_trim_both", guarded<trimCharacter<true, true>, 2>},
        {"ora_trim_leading", guarded<trimCharacter<true, false>, 2>},
        {"ora_trim_trailing", guarded<trimCharacter<false, true>, 2>},
        {"ora_replace", guarded<replace, 1>},
        {"ora_to_char", guarded<toChar, 1>},
        // A year or month left out of the text comes from the statement's date.
        {"ora_to_date", guarded<toDate, 1>, false},
        {"ora_to_number", guarded<toNumber, 1>},
        {"ora_add_months", guarded<addMonthsTo, 2>},
        {"ora_next_day", guarded<nextDayAfter, 2>},
        {"ora_translate", guarded<translate, 3>},
        {"ora_months_between", guarded<monthsBetween, 2>},
        {"ora_trunc_date", guarded<dateUnit<truncateDate>, 1>},
        {"ora_round_date", guarded<dateUnit<roundDate>, 1>},
    };
    for (const auto& function : functions)
        sqlite3_create_function_v2(db, function.name, -1,
                                   SQLITE_UTF8 |
                                       (function.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   &state, function.call, nullptr, nullptr, nullptr);
}

} // namespace dbupdate::embedded
