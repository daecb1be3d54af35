// Brings a database file made by an earlier version of the engine into the current stored form:
// its numbers into the exact NUMBER form, its triggers' errors into ora_raise calls, its trigger
// catalogue given the events of each trigger, its constraints given their states, and the
// catalogue tables of views with the types of their columns and whether each is read-only.
#include "StoredFormUpgrade.h"

#include "ErrorSlot.h"
#include "StoredNumber.h"
#include "embedded/error/ErrorTable.h"

#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

namespace {

// Files before it held NUMBER and FLOAT values as integers and binary doubles.
constexpr std::int64_t exactNumbers = 1;

// Files before it had triggers fail with RAISE(ABORT, '<whole ORA- line>').
constexpr std::int64_t raisedErrors = 1;

bool isMarked(SqliteDatabase& db, const char* form, std::int64_t current) {
    auto& read = db.prepare("SELECT value FROM ora_meta WHERE name = ?1");
    StatementReset reset(read);
    read.bind(1, std::string_view{form});
    return read.step() && read.columnInt(0) >= current;
}

void mark(SqliteDatabase& db, const char* form, std::int64_t current) {
    db.exec("INSERT OR REPLACE INTO ora_meta VALUES(" + quoteSqlText(form) + ", " +
            std::to_string(current) + ")");
}

bool hasViewCatalog(SqliteDatabase& db) {
    auto& read = db.prepare("SELECT 1 FROM sqlite_master WHERE name = 'ora_view_dependencies'");
    StatementReset reset(read);
    return read.step();
}

// A catalogue column that files before it lack, and what their rows hold in it.
struct AddedColumn {
    const char* name;
    const char* type;
    // An SQL literal; NULL for none.
    const char* earlierValue;
    // Whether the column is NOT NULL with that value as its default; else the earlier rows
    // are given the value once.
    bool notNullDefault = false;
};

// The columns each catalogue table gained, added together.
struct AddedColumns {
    const char* table;
    std::vector<AddedColumn> columns;
};

const std::vector<AddedColumns>& addedColumns() {
    static const std::vector<AddedColumns> added = {
        // Files before it held BEFORE INSERT triggers only.
        {"ora_triggers", {{"triggering_event", "TEXT", "'INSERT'", true}}},
        // Files before it held enabled constraints only, and NO ACTION foreign keys.
        {"ora_constraints",
         {{"delete_rule", "TEXT", "NULL"},
          {"status", "TEXT", "'ENABLED'", true},
          {"validated", "TEXT", "'VALIDATED'", true}}},
        // Files before it listed a view's columns by name only.
        {"ora_view_columns",
         {{"data_type", "TEXT", "NULL"},
          {"data_length", "INTEGER", "NULL"},
          {"data_precision", "INTEGER", "NULL"},
          {"data_scale", "INTEGER", "NULL"},
          {"char_length", "INTEGER", "NULL"},
          {"char_used", "TEXT", "NULL"},
          {"nullable", "TEXT", "'Y'"}}},
        // Files before it had no read-only views.
        {"ora_views", {{"read_only", "TEXT", "NULL"}}},
    };
    return added;
}

// The columns are added in one transaction, so the first one stands for all of them.
bool hasAddedColumns(SqliteDatabase& db, const AddedColumns& added) {
    auto& read = db.prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
    StatementReset reset(read);
    read.bind(1, std::string_view{added.table});
    read.bind(2, std::string_view{added.columns.front().name});
    return read.step();
}

void addColumns(SqliteDatabase& db, const AddedColumns& added) {
    for (const AddedColumn& column : added.columns) {
        std::string definition = std::string(column.name) + " " + column.type;
        if (column.notNullDefault)
            definition += std::string(" NOT NULL DEFAULT ") + column.earlierValue;
        db.exec(std::string("ALTER TABLE ") + added.table + " ADD COLUMN " + definition);
        if (!column.notNullDefault && std::string_view{column.earlierValue} != "NULL")
            db.exec(std::string("UPDATE ") + added.table + " SET " + column.name + " = " +
                    column.earlierValue);
    }
}

// A file that cannot be written is read through a temporary view that gives the missing
// columns their earlier values.
void showAddedColumns(SqliteDatabase& db, const AddedColumns& added) {
    std::string sql = std::string("CREATE TEMP VIEW IF NOT EXISTS ") + added.table + " AS SELECT *";
    for (const AddedColumn& column : added.columns)
        sql += std::string(", ") + column.earlierValue + " AS " + column.name;
    db.exec(sql + " FROM main." + added.table);
}

bool isCurrent(SqliteDatabase& db) {
    if (sqlite3_db_readonly(db.handle(), "main")) {
        // Holding no views of its own, it is read with empty tables for them.
        if (!hasViewCatalog(db))
            for (const char* table : {"ora_views", "ora_view_columns", "ora_view_dependencies"})
                db.exec(std::string("CREATE TEMP TABLE IF NOT EXISTS ") + table +
                        " AS SELECT * FROM (SELECT NULL AS owner, NULL AS view_name, NULL AS "
                        "text, NULL AS status, NULL AS object_id, NULL AS created, NULL AS "
                        "last_ddl_time, NULL AS read_only, NULL AS column_id, NULL AS column_name, "
                        "NULL AS "
                        "query_heading, NULL AS data_type, NULL AS data_length, NULL AS "
                        "data_precision, NULL AS data_scale, NULL AS char_length, NULL AS "
                        "char_used, NULL AS nullable, NULL AS referenced_owner, NULL AS "
                        "referenced_name) WHERE 0");
        for (const AddedColumns& added : addedColumns())
            if (!hasAddedColumns(db, added))
                showAddedColumns(db, added);
        return isMarked(db, "number_form", exactNumbers);
    }
    if (!isMarked(db, "number_form", exactNumbers) || !isMarked(db, "error_form", raisedErrors) ||
        !hasViewCatalog(db))
        return false;
    for (const AddedColumns& added : addedColumns())
        if (!hasAddedColumns(db, added))
            return false;
    return true;
}

// ora_restored_number(real): the stored form of the digits the double shows.
void restoredNumber(sqlite3_context* context, int, sqlite3_value** args) {
    const auto decimal = decimalOf(args[0]);
    if (decimal && realNeedsRestoring(sqlite3_value_double(args[0])))
        resultStoredNumber(context, *decimal);
    else
        sqlite3_result_value(context, args[0]);
}

std::vector<std::pair<std::string, std::string>> rows(SqliteDatabase& db, const std::string& sql) {
    std::vector<std::pair<std::string, std::string>> result;
    auto& statement = db.prepare(sql);
    StatementReset reset(statement);
    while (statement.step())
        result.emplace_back(statement.columnText(0), statement.columnText(1));
    return result;
}

void convertNumbers(SqliteDatabase& db) {
    sqlite3_create_function_v2(db.handle(), "ora_restored_number", 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, restoredNumber, nullptr,
                               nullptr, nullptr);
    // Key checks stand aside: each key value keeps its number, only its form changes.
    const auto triggers = rows(db, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger'");
    for (const auto& trigger : triggers)
        db.exec("DROP TRIGGER " + quoteSqlName(trigger.first));
    const auto columns =
        rows(db, "SELECT t.physical_name, c.physical_name FROM ora_columns c JOIN "
                 "ora_tables t ON t.owner = c.owner AND t.table_name = c.table_name "
                 "WHERE c.data_type IN ('NUMBER', 'FLOAT')");
    for (const auto& [table, column] : columns) {
        const std::string name = quoteSqlName(column);
        db.exec("UPDATE " + quoteSqlName(table) + " SET " + name + " = ora_restored_number(" +
                name + ") WHERE typeof(" + name + ") = 'real'");
    }
    for (const auto& trigger : triggers)
        db.exec(trigger.second);
    mark(db, "number_form", exactNumbers);
}

// The arguments that fill the placeholders of `pattern` to give `text`.
std::optional<std::vector<std::string>> argumentsOf(std::string_view pattern,
                                                    std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t placeholder = pattern.find("{}");
    if (!text.starts_with(pattern.substr(0, placeholder)))
        return std::nullopt;
    text.remove_prefix(std::min(placeholder, pattern.size()));
    while (placeholder != std::string_view::npos) {
        pattern.remove_prefix(placeholder + 2);
        placeholder = pattern.find("{}");
        const std::string_view literal = pattern.substr(0, placeholder);
        const std::size_t end =
            placeholder == std::string_view::npos ? text.rfind(literal) : text.find(literal);
        if (end == std::string_view::npos)
            return std::nullopt;
        arguments.emplace_back(text.substr(0, end));
        text.remove_prefix(end + literal.size());
    }
    if (!text.empty())
        return std::nullopt;
    return arguments;
}

// ora_raise(...) for the whole line `line` of a known error; nullopt for any other text.
std::optional<std::string> raiseOfLine(std::string_view line) {
    for (const auto& entry : errorTable()) {
        const std::string prefix = std::string(entry.code) + ": ";
        if (!line.starts_with(prefix))
            continue;
        if (auto arguments = argumentsOf(entry.text, line.substr(prefix.size())))
            return raiseErrorSql(entry.kind, *arguments);
    }
    return std::nullopt;
}

// `sql` with each RAISE(ABORT, '<line>') the engine wrote made the ora_raise call of its line.
std::string withRaiseCalls(const std::string& sql) {
    constexpr std::string_view opening = "RAISE(ABORT, '";
    std::string result;
    std::size_t at = 0;
    for (std::size_t found; (found = sql.find(opening, at)) != std::string::npos;) {
        std::string line;
        std::size_t end = found + opening.size();
        while (end < sql.size() && (sql[end] != '\'' || sql.compare(end, 2, "''") == 0)) {
            if (sql[end] == '\'')
                ++end;
            line += sql[end++];
        }
        const auto raise = sql.compare(end, 2, "')") == 0 ? raiseOfLine(line) : std::nullopt;
        const std::size_t next = raise ? end + 2 : found + opening.size();
        result.append(sql, at, found - at);
        result += raise ? *raise : sql.substr(found, next - found);
        at = next;
    }
    return result + sql.substr(at);
}

void convertRaises(SqliteDatabase& db) {
    for (const auto& [name, sql] :
         rows(db, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")) {
        const std::string rewritten = withRaiseCalls(sql);
        if (rewritten == sql)
            continue;
        db.exec("DROP TRIGGER " + quoteSqlName(name));
        db.exec(rewritten);
    }
    mark(db, "error_form", raisedErrors);
}

} // namespace

void StoredFormUpgrade::markCurrent(SqliteDatabase& db) {
    mark(db, "number_form", exactNumbers);
    mark(db, "error_form", raisedErrors);
}

void StoredFormUpgrade::apply(SqliteDatabase& db) {
    if (isCurrent(db))
        return;
    db.exec("BEGIN IMMEDIATE");
    try {
        if (!isMarked(db, "number_form", exactNumbers))
            convertNumbers(db);
        if (!isMarked(db, "error_form", raisedErrors))
            convertRaises(db);
        db.exec(StoredFormUpgrade::viewCatalogSql);
        // The views already made list their columns at once, and their types from the next
        // change that binds them again.
        for (const AddedColumns& added : addedColumns())
            if (!hasAddedColumns(db, added))
                addColumns(db, added);
        db.exec("COMMIT");
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace dbupdate::embedded
