// The connected schema as its dictionary shows it, read with a fixed number of SELECT
// statements: what a plan copies and what a check compares.
#include "SchemaSnapshot.h"

#include "SqlQuoting.h"
#include "TextWords.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <charconv>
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

// A count as the dictionary gives it; nullopt when it is none.
std::optional<std::int64_t> wholeNumber(const std::optional<std::string>& field) {
    if (!field)
        return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), number);
    if (error != std::errc() || end != field->data() + field->size())
        return std::nullopt;
    return number;
}

// The tables whose rows the copy holds: each of tablesWithRows that is a table, then for one
// that is a view the tables it reads, through the views it reads; no more than those names,
// so that the reads stay within maxQueries.
std::vector<std::string> tablesWithRowsAmong(const SchemaSnapshot& snapshot,
                                             const std::set<std::string>& tableSet) {
    std::map<std::string, std::string> viewTexts;
    for (const Record& view : snapshot.views)
        viewTexts[text(view, "VIEW_NAME")] = text(view, "TEXT");
    std::vector<std::string> tables;
    auto take = [&](const std::string& table) {
        if (tables.size() < tablesWithRows.size() &&
            std::find(tables.begin(), tables.end(), table) == tables.end())
            tables.push_back(table);
    };
    for (const std::string& name : tablesWithRows)
        if (tableSet.count(name))
            take(name);
    for (const std::string& name : tablesWithRows) {
        std::vector<std::string> pending{name};
        std::set<std::string> seen;
        while (!pending.empty()) {
            const std::string next = pending.back();
            pending.pop_back();
            const auto view = viewTexts.find(next);
            if (!seen.insert(next).second || view == viewTexts.end())
                continue;
            for (const std::string& word : namesMentioned(view->second))
                if (tableSet.count(word))
                    take(word);
                else if (viewTexts.count(word))
                    pending.push_back(word);
        }
    }
    return tables;
}

} // namespace

std::optional<std::string> value(const Record& record, const std::string& name) {
    auto found = record.find(name);
    return found == record.end() ? std::nullopt : found->second;
}

std::string text(const Record& record, const std::string& name) {
    return value(record, name).value_or("");
}

std::optional<std::string> declaredType(const Record& column) {
    const std::string type = text(column, "DATA_TYPE");
    const auto precision = value(column, "DATA_PRECISION");
    const auto scale = value(column, "DATA_SCALE");
    if (type == "NUMBER") {
        if (!precision && !scale)
            return "NUMBER";
        const std::string scalePart = scale && *scale != "0" ? "," + *scale : "";
        if (!precision)
            return "NUMBER(*" + (scalePart.empty() ? ",0" : scalePart) + ")";
        return "NUMBER(" + *precision + scalePart + ")";
    }
    if (type == "FLOAT")
        return precision ? "FLOAT(" + *precision + ")" : "FLOAT";
    if (type == "DATE" || type == "LONG RAW" || type == "LONG")
        return type;
    if (type == "NVARCHAR2")
        return "NVARCHAR2(" + text(column, "CHAR_LENGTH") + ")";
    if (type == "NCHAR")
        return "NCHAR(" + text(column, "CHAR_LENGTH") + ")";
    if (type == "VARCHAR2" || type == "CHAR")
        return text(column, "CHAR_USED") == "C"
                   ? type + "(" + text(column, "CHAR_LENGTH") + " CHAR)"
                   : type + "(" + text(column, "DATA_LENGTH") + " BYTE)";
    return std::nullopt;
}

SchemaSnapshot SchemaSnapshot::read(Connection& database) {
    SchemaSnapshot snapshot;
    snapshot.user = text(selectAll(database, "SELECT USER FROM DUAL").at(0), "USER");

    for (const Record& table :
         selectAll(database, "SELECT table_name, num_rows FROM user_tables ORDER BY table_name")) {
        snapshot.tables.push_back(text(table, "TABLE_NAME"));
        snapshot.tableRows[snapshot.tables.back()] = wholeNumber(value(table, "NUM_ROWS"));
    }
    const std::set<std::string> tableSet(snapshot.tables.begin(), snapshot.tables.end());

    std::map<std::string, std::vector<std::string>> otherColumns; // of views, by name
    for (Record& column : selectAll(
             database, "SELECT table_name, column_name, data_type, data_length, data_precision, "
                       "data_scale, char_length, char_used, nullable, data_default FROM "
                       "user_tab_columns ORDER BY table_name, column_id"))
        if (tableSet.count(text(column, "TABLE_NAME")))
            snapshot.columns[text(column, "TABLE_NAME")].push_back(std::move(column));
        else
            otherColumns[text(column, "TABLE_NAME")].push_back(text(column, "COLUMN_NAME"));

    snapshot.constraints =
        selectAll(database, "SELECT constraint_name, constraint_type, table_name, r_owner, "
                            "r_constraint_name, index_name, search_condition, status, validated, "
                            "delete_rule FROM user_constraints");
    snapshot.constraintColumns =
        selectAll(database, "SELECT constraint_name, table_name, column_name FROM "
                            "user_cons_columns ORDER BY constraint_name, position");

    // Triggers and views in one read: both are named by the run's end, when invalid.
    for (Record& object : selectAll(
             database,
             "SELECT o.object_name, o.object_type, o.status, t.table_name, t.description, "
             "t.trigger_body, v.text FROM user_objects o LEFT JOIN user_triggers t ON "
             "o.object_type = 'TRIGGER' AND t.trigger_name = o.object_name LEFT JOIN user_views "
             "v ON o.object_type = 'VIEW' AND v.view_name = o.object_name WHERE o.object_type IN "
             "('TRIGGER', 'VIEW') ORDER BY o.object_type, o.object_name")) {
        if (text(object, "OBJECT_TYPE") == "VIEW") {
            object["VIEW_NAME"] = value(object, "OBJECT_NAME");
            if (auto columns = otherColumns.find(text(object, "OBJECT_NAME"));
                columns != otherColumns.end())
                snapshot.viewColumns[columns->first] = std::move(columns->second);
            snapshot.views.push_back(std::move(object));
        } else if (value(object, "TABLE_NAME")) {
            object["TRIGGER_NAME"] = value(object, "OBJECT_NAME");
            snapshot.triggers.push_back(std::move(object));
        }
    }

    // Fields by position, in the order of the table's columns: column names may differ only
    // in letter case.
    for (const std::string& table : tablesWithRowsAmong(snapshot, tableSet)) {
        std::string names;
        for (const Record& column : snapshot.columns[table])
            names += (names.empty() ? "" : ",") + quotedName(text(column, "COLUMN_NAME"));
        auto cursor = database.open("SELECT " + names + " FROM " + quotedName(table));
        std::vector<Row>& rows = snapshot.rows[table];
        for (Row row; cursor->fetch(row);)
            rows.push_back(row);
        snapshot.tableRows[table] = static_cast<std::int64_t>(rows.size());
    }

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
    return snapshot;
}

} // namespace dbupdate::upgrade
