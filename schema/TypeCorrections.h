// The online type corrections of POWER, from NUMBER to FLOAT(48), as the upgrade sends them.
#pragma once

#include "upgrade/Step.h"

#include <string>

namespace dbupdate::schema {

// Rows copied per committed statement: small enough for the undo of one transaction and for
// other sessions' writes to get in between, large enough to keep a chunk's overhead low.
inline constexpr std::int64_t typeCorrectionChunkRows = 10000;

// The correction of `tableName`.POWER, listed with `caption`.
upgrade::ColumnTypeCorrection powerTypeCorrection(const std::string& tableName,
                                                  std::string caption);

} // namespace dbupdate::schema
