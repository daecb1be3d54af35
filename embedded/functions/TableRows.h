// The number of rows a table holds, for the dictionary's NUM_ROWS.
#pragma once

struct sqlite3;

namespace dbupdate::embedded {

// Registers ora_table_rows(physical table name): its count of rows, or NULL when the table
// cannot be read.
void registerTableRows(sqlite3* db);

} // namespace dbupdate::embedded
