// The per-thread slot of the error a registered function raised.
#include "ErrorSlot.h"

#include "SqliteDatabase.h"
#include "embedded/error/ErrorTable.h"

#include <sqlite3.h>
#include <utility>

namespace dbupdate::embedded {

namespace {

struct RaisedError {
    sqlite3* db = nullptr;
    std::optional<EngineError> error;
};

thread_local RaisedError raised;

} // namespace

void ErrorSlot::fail(sqlite3_context* context, const EngineError& error) {
    // A failed call stops its statement, so the latest error is the one the step reports.
    raised = RaisedError{sqlite3_context_db_handle(context), error};
    sqlite3_result_error(context, error.what(), -1);
}

std::optional<EngineError> ErrorSlot::take(sqlite3* db) {
    RaisedError taken = std::exchange(raised, RaisedError{});
    if (taken.db != db)
        return std::nullopt;
    return std::move(taken.error);
}

std::string raiseErrorSql(ErrorKind kind, const std::vector<std::string>& arguments) {
    // The code, not the kind's number, because triggers keep this text in the database file.
    const std::string line = oracleMessage(kind);
    std::string sql = "ora_raise(" + quoteSqlText(line.substr(0, line.find(':')));
    for (const auto& argument : arguments)
        sql += ", " + quoteSqlText(argument);
    return sql + ")";
}

} // namespace dbupdate::embedded
