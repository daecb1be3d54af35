// The SQL functions every engine connection registers with SQLite (ora_put, ora_nextval, ...).
#include "SqlFunctions.h"

#include "ErrorTable.h"
#include "ValueText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sqlite3.h>
#include <string>

namespace dbupdate::embedded {

namespace {

SessionState& stateOf(sqlite3_context* context) {
    return *static_cast<SessionState*>(sqlite3_user_data(context));
}

std::string textOf(sqlite3_value* value) {
    const auto* text = sqlite3_value_text(value);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_value_bytes(value)))
                : std::string{};
}

void fail(sqlite3_context* context, ErrorKind kind, const std::vector<std::string>& args = {}) {
    const std::string message = oracleMessage(kind, args);
    sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

void resultNumber(sqlite3_context* context, double value) {
    if (std::trunc(value) == value && std::fabs(value) < 9.2e18)
        sqlite3_result_int64(context, static_cast<sqlite3_int64>(value));
    else
        sqlite3_result_double(context, value);
}

// Reads any value as a number, as Oracle's implicit conversion does; false after an error.
bool numberOf(sqlite3_context* context, sqlite3_value* value, NumberValue& number) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        number.isInteger = true;
        number.integer = sqlite3_value_int64(value);
        return true;
    case SQLITE_FLOAT:
        number.isInteger = false;
        number.real = sqlite3_value_double(value);
        return true;
    case SQLITE_TEXT:
        if (auto parsed = parseNumber(textOf(value))) {
            number = *parsed;
            return true;
        }
        fail(context, ErrorKind::InvalidNumber);
        return false;
    default:
        fail(context, ErrorKind::InconsistentTypes, {"NUMBER", "BINARY"});
        return false;
    }
}

double powerOfTen(int exponent) {
    return std::pow(10.0, exponent);
}

// NUMBER(p,s): rounds to the scale, then refuses more integer digits than p - s.
void putNumber(sqlite3_context* context, sqlite3_value* value, sqlite3_value* precisionArg,
               sqlite3_value* scaleArg) {
    NumberValue number;
    if (!numberOf(context, value, number))
        return;
    const bool hasPrecision = sqlite3_value_type(precisionArg) != SQLITE_NULL;
    const bool hasScale = sqlite3_value_type(scaleArg) != SQLITE_NULL;
    const int scale = hasScale ? sqlite3_value_int(scaleArg) : 0;
    if (number.isInteger && (!hasScale || scale >= 0)) {
        if (hasPrecision) {
            const int integerDigits = sqlite3_value_int(precisionArg) - scale;
            const std::uint64_t magnitude = number.integer < 0
                                                ? 0 - static_cast<std::uint64_t>(number.integer)
                                                : static_cast<std::uint64_t>(number.integer);
            if (integerDigits < 19 && static_cast<double>(magnitude) >= powerOfTen(integerDigits)) {
                fail(context, ErrorKind::PrecisionExceeded);
                return;
            }
        }
        sqlite3_result_int64(context, number.integer);
        return;
    }
    double real = number.asDouble();
    if (!std::isfinite(real)) {
        fail(context, ErrorKind::InvalidNumber);
        return;
    }
    if (hasScale) {
        const double factor = powerOfTen(scale);
        real = std::round(real * factor) / factor;
    }
    if (hasPrecision) {
        const int integerDigits = sqlite3_value_int(precisionArg) - scale;
        if (std::fabs(real) >= powerOfTen(integerDigits)) {
            fail(context, ErrorKind::PrecisionExceeded);
            return;
        }
    }
    if (hasScale && scale <= 0)
        resultNumber(context, real);
    else
        sqlite3_result_double(context, real);
}

// FLOAT(b) keeps ceil(b * log10(2)) significant decimal digits.
void putFloat(sqlite3_context* context, sqlite3_value* value, sqlite3_value* bitsArg) {
    NumberValue number;
    if (!numberOf(context, value, number))
        return;
    const int bits = sqlite3_value_type(bitsArg) == SQLITE_NULL ? 126 : sqlite3_value_int(bitsArg);
    const int digits = static_cast<int>(std::ceil(bits * 0.30103));
    const double real = number.asDouble();
    const double magnitude = std::fabs(real);
    if (digits >= 17 || real == 0 || !std::isfinite(real) ||
        (std::trunc(real) == real && magnitude < powerOfTen(digits))) {
        sqlite3_result_double(context, real);
        return;
    }
    // Scaling to an integer of `digits` digits and back divides two exact doubles, which
    // IEEE rounds correctly; beyond the exact powers of ten the decimal text route is used.
    const int shift = digits - 1 - static_cast<int>(std::floor(std::log10(magnitude)));
    if (shift >= 0 && shift <= 22) {
        const double scale = powerOfTen(shift);
        sqlite3_result_double(context, std::round(real * scale) / scale);
        return;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, real);
    sqlite3_result_double(context, std::strtod(buffer, nullptr));
}

void putDate(sqlite3_context* context, sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        fail(context, ErrorKind::InconsistentTypes,
             {"DATE", sqlite3_value_type(value) == SQLITE_BLOB ? "BINARY" : "NUMBER"});
        return;
    }
    const auto date = normalizeDate(textOf(value));
    if (!date) {
        fail(context, ErrorKind::LiteralFormat);
        return;
    }
    sqlite3_result_text(context, date->c_str(), static_cast<int>(date->size()), SQLITE_TRANSIENT);
}

// Any value as Oracle's implicit conversion to text writes it.
std::string asText(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_value_int64(value));
    case SQLITE_FLOAT: {
        std::string text = formatReal(sqlite3_value_double(value));
        if (text.starts_with("0."))
            text.erase(0, 1);
        else if (text.starts_with("-0."))
            text.erase(1, 1);
        return text;
    }
    case SQLITE_BLOB:
        return toHex(std::string_view(static_cast<const char*>(sqlite3_value_blob(value)),
                                      static_cast<std::size_t>(sqlite3_value_bytes(value))));
    default:
        return textOf(value);
    }
}

void putText(sqlite3_context* context, sqlite3_value* value, bool characters, int maximum,
             sqlite3_value* columnName) {
    const std::string text = asText(value);
    const std::size_t length = characters ? characterCount(text) : text.size();
    if (maximum > 0 && length > static_cast<std::size_t>(maximum)) {
        fail(context, ErrorKind::ValueTooLarge,
             {textOf(columnName), std::to_string(length), std::to_string(maximum)});
        return;
    }
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void putRaw(sqlite3_context* context, sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_BLOB:
        sqlite3_result_value(context, value);
        return;
    case SQLITE_TEXT:
        if (auto bytes = fromHex(textOf(value))) {
            sqlite3_result_blob(context, bytes->data(), static_cast<int>(bytes->size()),
                                SQLITE_TRANSIENT);
            return;
        }
        fail(context, ErrorKind::InvalidHex);
        return;
    default:
        fail(context, ErrorKind::InconsistentTypes, {"BINARY", "NUMBER"});
    }
}

bool isNullValue(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(value) == 0);
}

// ora_put(value, code, size1, size2, nullMode, '"S"."T"."C"'): the value as the column
// stores it, or the Oracle error for it. nullMode: 0 nullable, 1 NOT NULL on INSERT, 2 on UPDATE.
void oraPut(sqlite3_context* context, int, sqlite3_value** args) {
    sqlite3_value* value = args[0];
    if (isNullValue(value)) {
        const int nullMode = sqlite3_value_int(args[4]);
        if (nullMode == 1)
            fail(context, ErrorKind::InsertNull, {textOf(args[5])});
        else if (nullMode == 2)
            fail(context, ErrorKind::UpdateNull, {textOf(args[5])});
        else
            sqlite3_result_null(context);
        return;
    }
    const auto* code = sqlite3_value_text(args[1]);
    switch (code ? static_cast<char>(code[0]) : 'N') {
    case 'N':
        putNumber(context, value, args[2], args[3]);
        return;
    case 'F':
        putFloat(context, value, args[2]);
        return;
    case 'D':
        putDate(context, value);
        return;
    case 'C':
        putText(context, value, true, sqlite3_value_int(args[2]), args[5]);
        return;
    case 'B':
        putText(context, value, false, sqlite3_value_int(args[2]), args[5]);
        return;
    case 'R':
        putRaw(context, value);
        return;
    default:
        putText(context, value, false, 0, args[5]);
    }
}

// ora_number(value): a value compared or computed with numbers, read as a number.
void oraNumber(sqlite3_context* context, int, sqlite3_value** args) {
    if (isNullValue(args[0])) {
        sqlite3_result_null(context);
        return;
    }
    NumberValue number;
    if (!numberOf(context, args[0], number))
        return;
    if (number.isInteger)
        sqlite3_result_int64(context, number.integer);
    else
        sqlite3_result_double(context, number.real);
}

void oraDivide(sqlite3_context* context, int, sqlite3_value** args) {
    if (isNullValue(args[0]) || isNullValue(args[1])) {
        sqlite3_result_null(context);
        return;
    }
    NumberValue dividend, divisor;
    if (!numberOf(context, args[0], dividend) || !numberOf(context, args[1], divisor))
        return;
    if (divisor.asDouble() == 0) {
        fail(context, ErrorKind::DivisorZero);
        return;
    }
    if (dividend.isInteger && divisor.isInteger && divisor.integer != -1 &&
        dividend.integer % divisor.integer == 0) {
        sqlite3_result_int64(context, dividend.integer / divisor.integer);
        return;
    }
    sqlite3_result_double(context, dividend.asDouble() / divisor.asDouble());
}

// Oracle's || treats NULL as an empty string, and an empty result is NULL again.
void oraConcat(sqlite3_context* context, int count, sqlite3_value** args) {
    std::string text;
    for (int i = 0; i < count; ++i)
        if (sqlite3_value_type(args[i]) != SQLITE_NULL)
            text += asText(args[i]);
    if (text.empty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void oraUser(sqlite3_context* context, int, sqlite3_value**) {
    const std::string& user = stateOf(context).user;
    sqlite3_result_text(context, user.c_str(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
}

void oraSysdate(sqlite3_context* context, int, sqlite3_value**) {
    const std::string& now = stateOf(context).statementTime;
    sqlite3_result_text(context, now.c_str(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

void oraTimeZone(sqlite3_context* context, int, sqlite3_value**) {
    const std::string& zone = stateOf(context).timeZone;
    sqlite3_result_text(context, zone.c_str(), static_cast<int>(zone.size()), SQLITE_TRANSIENT);
}

void oraNextval(sqlite3_context* context, int, sqlite3_value** args) {
    SessionState& state = stateOf(context);
    const SessionState::SequenceKey key{textOf(args[0]), textOf(args[1])};
    auto found = state.activeSequences.find(key);
    if (found == state.activeSequences.end()) {
        fail(context, ErrorKind::SequenceNotFound);
        return;
    }
    const auto value = found->second.advance();
    if (!value) {
        fail(context, ErrorKind::SequenceExceedsMaximum, {key.second});
        return;
    }
    ++state.advancedSequences[key];
    state.currentValues[key] = *value;
    sqlite3_result_int64(context, *value);
}

void oraCurrval(sqlite3_context* context, int, sqlite3_value** args) {
    SessionState& state = stateOf(context);
    const SessionState::SequenceKey key{textOf(args[0]), textOf(args[1])};
    auto found = state.currentValues.find(key);
    if (found == state.currentValues.end()) {
        fail(context, ErrorKind::CurrvalUndefined, {key.second});
        return;
    }
    sqlite3_result_int64(context, found->second);
}

void oraFail(sqlite3_context* context, int, sqlite3_value** args) {
    const std::string message = textOf(args[0]);
    sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

} // namespace

void SqlFunctions::registerAll(sqlite3* db, SessionState& state) {
    struct Function {
        const char* name;
        int arguments;
        bool deterministic;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    // Deterministic ones may appear in index expressions; the session-dependent ones are
    // constant within a statement, which is all SQLite's planner assumes of them.
    static constexpr Function functions[] = {
        {"ora_put", 6, true, oraPut},
        {"ora_number", 1, true, oraNumber},
        {"ora_divide", 2, true, oraDivide},
        {"ora_concat", -1, true, oraConcat},
        {"ora_user", 0, false, oraUser},
        {"ora_sysdate", 0, false, oraSysdate},
        {"ora_timezone", 0, false, oraTimeZone},
        {"ora_nextval", 2, false, oraNextval},
        {"ora_currval", 2, false, oraCurrval},
        {"ora_fail", 1, false, oraFail},
    };
    for (const auto& function : functions) {
        const int flags = SQLITE_UTF8 | (function.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, function.name, function.arguments, flags, &state,
                                   function.call, nullptr, nullptr, nullptr);
    }
}

} // namespace dbupdate::embedded
