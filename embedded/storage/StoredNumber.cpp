// The form a NUMBER value takes in SQLite, chosen so that SQLite's own comparison is exact.
#include "StoredNumber.h"

#include <sqlite3.h>
#include <string>

namespace dbupdate::embedded {

namespace {

// Decimals of up to 15 significant digits survive the trip through the nearest double.
constexpr int realDigits = 15;

} // namespace

StoredForm storedForm(const Decimal& value) {
    if (const auto whole = value.toInt64())
        return *whole;
    if (value.significantDigits() <= realDigits && value.magnitude() < 300 &&
        value.magnitude() > -300)
        return value.toDouble();
    return value.text();
}

void resultStoredNumber(sqlite3_context* context, const Decimal& value) {
    const StoredForm form = storedForm(value);
    if (const auto* whole = std::get_if<std::int64_t>(&form)) {
        sqlite3_result_int64(context, *whole);
    } else if (const auto* real = std::get_if<double>(&form)) {
        sqlite3_result_double(context, *real);
    } else {
        const auto& text = std::get<std::string>(form);
        sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

std::optional<Decimal> decimalOf(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return Decimal(static_cast<std::int64_t>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return Decimal::fromDouble(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return Decimal::parse(
            std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))));
    }
    default:
        return std::nullopt;
    }
}

bool realNeedsRestoring(double value) {
    const auto decimal = Decimal::fromDouble(value);
    return decimal && (decimal->toInt64() || decimal->significantDigits() > realDigits ||
                       decimal->magnitude() >= 300 || decimal->magnitude() <= -300);
}

} // namespace dbupdate::embedded
