// Brings the numbers of a database file made before the exact NUMBER form into that form.
#include "StoredFormUpgrade.h"

#include "StoredNumber.h"

#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

namespace {

// Files before it held NUMBER and FLOAT values as integers and binary doubles.
constexpr std::int64_t exactNumbers = 1;

bool isCurrent(SqliteDatabase& db) {
    auto& read = db.prepare("SELECT value FROM ora_meta WHERE name = 'number_form'");
    StatementReset reset(read);
    return read.step() && read.columnInt(0) >= exactNumbers;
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

} // namespace

void StoredFormUpgrade::markCurrent(SqliteDatabase& db) {
    db.exec("INSERT OR REPLACE INTO ora_meta VALUES('number_form', " +
            std::to_string(exactNumbers) + ")");
}

void StoredFormUpgrade::apply(SqliteDatabase& db) {
    if (isCurrent(db))
        return;
    db.exec("BEGIN IMMEDIATE");
    try {
        if (!isCurrent(db)) {
            sqlite3_create_function_v2(db.handle(), "ora_restored_number", 1,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, restoredNumber,
                                       nullptr, nullptr, nullptr);
            // Key checks stand aside: each key value keeps its number, only its form changes.
            const auto triggers =
                rows(db, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger'");
            for (const auto& trigger : triggers)
                db.exec("DROP TRIGGER " + quoteSqlName(trigger.first));
            const auto columns =
                rows(db, "SELECT t.physical_name, c.physical_name FROM ora_columns c JOIN "
                         "ora_tables t ON t.owner = c.owner AND t.table_name = c.table_name "
                         "WHERE c.data_type IN ('NUMBER', 'FLOAT')");
            for (const auto& [table, column] : columns) {
                const std::string name = quoteSqlName(column);
                db.exec("UPDATE " + quoteSqlName(table) + " SET " + name +
                        " = ora_restored_number(" + name + ") WHERE typeof(" + name + ") = 'real'");
            }
            for (const auto& trigger : triggers)
                db.exec(trigger.second);
            markCurrent(db);
        }
        db.exec("COMMIT");
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace dbupdate::embedded
