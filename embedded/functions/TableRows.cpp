// The number of rows a table holds, for the dictionary's NUM_ROWS.
#include "TableRows.h"

#include "embedded/storage/SqliteDatabase.h"

#include <memory>
#include <sqlite3.h>
#include <string>

namespace dbupdate::embedded {

namespace {

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Counted when asked: the engine keeps no statistics that could go stale, and a view's column
// that a query does not name is never computed.
void tableRows(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* name = sqlite3_value_text(args[0]);
    if (!name) {
        sqlite3_result_null(context);
        return;
    }
    const std::string sql =
        "SELECT COUNT(*) FROM main." + quoteSqlName(reinterpret_cast<const char*>(name));
    sqlite3_stmt* prepared = nullptr;
    const int rc =
        sqlite3_prepare_v2(sqlite3_context_db_handle(context), sql.c_str(), -1, &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, Finalize> statement(prepared);
    if (rc == SQLITE_OK && sqlite3_step(statement.get()) == SQLITE_ROW)
        sqlite3_result_int64(context, sqlite3_column_int64(statement.get(), 0));
    else
        sqlite3_result_null(context);
}

} // namespace

void registerTableRows(sqlite3* db) {
    sqlite3_create_function_v2(db, "ora_table_rows", 1, SQLITE_UTF8, nullptr, tableRows, nullptr,
                               nullptr, nullptr);
}

} // namespace dbupdate::embedded
