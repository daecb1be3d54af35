// One prepared SQLite statement; owns the sqlite3_stmt.
#include "SqliteStatement.h"

#include "ErrorSlot.h"
#include "SqliteError.h"

#include <sqlite3.h>

namespace dbupdate::embedded {

static_assert(static_cast<int>(StorageClass::Integer) == SQLITE_INTEGER &&
              static_cast<int>(StorageClass::Real) == SQLITE_FLOAT &&
              static_cast<int>(StorageClass::Text) == SQLITE_TEXT &&
              static_cast<int>(StorageClass::Blob) == SQLITE_BLOB &&
              static_cast<int>(StorageClass::Null) == SQLITE_NULL);

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw SqliteError(sqlite3_extended_errcode(db), message);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& text) {
    if (text)
        return bind(index, std::string_view{*text});
    return bindNull(index);
}

SqliteStatement& SqliteStatement::bindReal(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

SqliteStatement& SqliteStatement::bindColumn(int index, const SqliteStatement& from, int column) {
    sqlite3_bind_value(stmt_, index, sqlite3_column_value(from.stmt_, column));
    return *this;
}

int SqliteStatement::parameterCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const std::string message = sqlite3_errmsg(db_);
    const int code = sqlite3_extended_errcode(db_);
    sqlite3_reset(stmt_);
    throw SqliteError(code, message, ErrorSlot::take(db_));
}

void SqliteStatement::run() {
    while (step()) {
    }
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

StorageClass SqliteStatement::columnType(int column) const {
    return static_cast<StorageClass>(sqlite3_column_type(stmt_, column));
}

std::int64_t SqliteStatement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::columnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string SqliteStatement::columnText(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    if (!text)
        return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::optional<std::string> SqliteStatement::columnOptionalText(int column) const {
    if (columnType(column) == StorageClass::Null)
        return std::nullopt;
    return columnText(column);
}

std::optional<std::int64_t> SqliteStatement::columnOptionalInt(int column) const {
    if (columnType(column) == StorageClass::Null)
        return std::nullopt;
    return columnInt(column);
}

std::string SqliteStatement::columnBlob(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    if (!data)
        return {};
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

} // namespace dbupdate::embedded
