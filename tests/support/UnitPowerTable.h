// A UNIT_POWER of an older version, filled with many rows, for the tests and benchmarks of
// its online type correction.
#pragma once

#include "TestDatabase.h"

#include <cstdint>

namespace dbupdate::testing {

// Creates UNIT_POWER (UNIT_ID NUMBER(38) key, POWER NUMBER(38)) with `rows` rows, UNIT_ID 0
// to rows - 1 and POWER = UNIT_ID, by one INSERT … SELECT over a table D of the ten digits.
void fillUnitPower(TestDatabase& db, std::int64_t rows);

} // namespace dbupdate::testing
