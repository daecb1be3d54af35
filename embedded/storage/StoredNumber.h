// The form a NUMBER value takes in SQLite, chosen so that SQLite's own comparison is exact.
#pragma once

#include "embedded/types/Decimal.h"

#include <cstdint>
#include <string>
#include <variant>

struct sqlite3_context;
struct sqlite3_value;

namespace dbupdate::embedded {

// Every number has exactly one stored form, so equal numbers are equal SQLite values (unique
// keys, GROUP BY, DISTINCT, =): an INTEGER when it is whole and fits 64 bits; a REAL when it
// has at most 15 significant digits (the nearest double reads back as the same digits, and
// doubles and integers compare exactly); otherwise its text (Decimal::text()). Order across
// forms is not SQLite's, so the engine compares and sorts numbers through Decimal.
using StoredForm = std::variant<std::int64_t, double, std::string>;
StoredForm storedForm(const Decimal& value);
void resultStoredNumber(sqlite3_context* context, const Decimal& value);

// The number a stored value holds: the stored forms above, or text in Oracle's number syntax.
// nullopt for text that is not a number, a BLOB, NULL, or an infinite double.
std::optional<Decimal> decimalOf(sqlite3_value* value);

// Whether a REAL is not the stored form of its own digits (a whole number, or more than 15
// significant digits), as databases made before the exact form hold them.
bool realNeedsRestoring(double value);

} // namespace dbupdate::embedded
