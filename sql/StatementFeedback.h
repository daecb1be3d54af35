// The line the console shows after a statement that succeeded: "1 row created.", "Table created."
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dbupdate::sql {

// After a query that returned `rows` rows: "no rows selected", "1 row selected." or
// "N rows selected."; nullopt when the feedback threshold (0 is OFF) hides it.
std::optional<std::string> queryFeedback(std::int64_t rows, int threshold);

// After any other statement: rows created, updated, deleted or merged for DML (`rows` changed),
// "OBJECT created.", "altered.", "dropped." for DDL, "Commit complete." and the like.
std::optional<std::string> statementFeedback(const std::string& statement, std::int64_t rows,
                                             int threshold);

} // namespace dbupdate::sql
