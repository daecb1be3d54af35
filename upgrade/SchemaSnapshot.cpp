// The connected schema as its dictionary shows it, read with a fixed number of SELECT
// statements: what a plan copies and what a check compares.
#include "SchemaSnapshot.h"

#include "common/AsciiCase.h"

#include <set>

namespace dbupdate::upgrade {

namespace {

const std::vector<std::string> tablesWithRows = {"TYPE_UNIT", "TYPE_TASK", "DATABASE_INFO"};

std::vector<Record> selectAll(Connection& database, const std::string& sql) {
    auto cursor = database.open(sql);
    std::vector<std::string> names;
    for (const std::string& name : cursor->columnNames())
        names.push_back(upperAscii(name));
    std::vector<Record> records;
    Row row;
    while (cursor->fetch(row)) {
        Record record;
        for (std::size_t i = 0; i < names.size() && i < row.size(); ++i)
            record[names[i]] = row[i];
        records.push_back(std::move(record));
    }
    return records;
}

std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

std::optional<std::string> value(const Record& record, const std::string& name) {
    auto found = record.find(name);
    return found == record.end() ? std::nullopt : found->second;
}

std::string text(const Record& record, const std::string& name) {
    return value(record, name).value_or("");
}

SchemaSnapshot SchemaSnapshot::read(Connection& database) {
    SchemaSnapshot snapshot;
    snapshot.user = text(selectAll(database, "SELECT USER FROM DUAL").at(0), "USER");

    for (const Record& table :
         selectAll(database, "SELECT table_name FROM user_tables ORDER BY table_name"))
        snapshot.tables.push_back(text(table, "TABLE_NAME"));
    const std::set<std::string> tableSet(snapshot.tables.begin(), snapshot.tables.end());

    for (Record& column : selectAll(
             database, "SELECT table_name, column_name, data_type, data_length, data_precision, "
                       "data_scale, char_length, char_used, nullable, data_default FROM "
                       "user_tab_columns ORDER BY table_name, column_id"))
        if (tableSet.count(text(column, "TABLE_NAME")))
            snapshot.columns[text(column, "TABLE_NAME")].push_back(std::move(column));

    snapshot.constraints =
        selectAll(database, "SELECT constraint_name, constraint_type, table_name, r_owner, "
                            "r_constraint_name, index_name FROM user_constraints");
    snapshot.constraintColumns =
        selectAll(database, "SELECT constraint_name, column_name FROM user_cons_columns ORDER "
                            "BY constraint_name, position");

    for (const std::string& table : tablesWithRows)
        if (tableSet.count(table))
            snapshot.rows[table] = selectAll(database, "SELECT * FROM " + quotedName(table));

    snapshot.indexColumns =
        selectAll(database, "SELECT index_name, column_name, column_position, descend FROM "
                            "user_ind_columns");
    snapshot.indexExpressions =
        selectAll(database, "SELECT index_name, column_expression, column_position FROM "
                            "user_ind_expressions");
    snapshot.indexes = selectAll(database, "SELECT index_name, table_name, uniqueness, "
                                           "index_type FROM user_indexes");
    snapshot.sequences =
        selectAll(database, "SELECT sequence_name, min_value, max_value, increment_by, cycle_flag, "
                            "order_flag, cache_size, last_number FROM user_sequences");
    snapshot.triggers = selectAll(database, "SELECT trigger_name, table_name, description, "
                                            "trigger_body FROM user_triggers");
    return snapshot;
}

} // namespace dbupdate::upgrade
