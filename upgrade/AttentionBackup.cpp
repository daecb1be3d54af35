// Where the rows of an older attention table are kept when the table is replaced.
#include "AttentionBackup.h"

#include "DatabaseError.h"
#include "SqlQuoting.h"

#include <algorithm>
#include <map>
#include <vector>

namespace dbupdate::upgrade {

namespace {

constexpr std::size_t timeDigits = 14; // yyyyMMddHHmmss

bool isBackupName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + timeDigits &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The first two fields of every row of `sql` whose second field names a backup of `prefix`.
std::vector<std::pair<std::string, std::string>>
namesOnBackups(Connection& database, const std::string& sql, const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> names;
    auto cursor = database.open(sql);
    for (Row row; cursor->fetch(row);)
        if (row.size() >= 2 && row[0] && row[1] && isBackupName(*row[1], prefix))
            names.emplace_back(*row[0], *row[1]);
    return names;
}

// Every row, in an order of its own, so that two tables compare as multisets.
std::vector<Row> sortedRows(Connection& database, const std::string& table) {
    auto cursor = database.open("SELECT * FROM " + quotedName(table));
    std::vector<Row> rows;
    for (Row row; cursor->fetch(row);)
        rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

std::optional<std::string> findBackup(Connection& database, const std::string& table,
                                      const std::string& prefix) {
    // The prefix's "_" matches any character: the names are checked exactly below. The
    // dictionary lists views' columns too, and a view over the table itself shows its rows
    // without holding a copy of them.
    std::map<std::string, std::vector<std::string>> columns;
    auto cursor = database.open(
        "SELECT table_name, column_name FROM user_tab_columns WHERE (table_name = " +
        quotedText(table) + " OR table_name LIKE " + quotedText(prefix + "%") +
        ") AND table_name IN (SELECT table_name FROM user_tables) ORDER BY table_name, column_id");
    for (Row row; cursor->fetch(row);)
        if (row.size() == 2 && row[0] && row[1])
            columns[*row[0]].push_back(*row[1]);
    cursor.reset();

    std::optional<std::vector<Row>> current;
    for (const auto& [name, names] : columns) {
        if (!isBackupName(name, prefix) || names != columns[table])
            continue;
        try {
            if (!current)
                current = sortedRows(database, table);
            if (sortedRows(database, name) == *current)
                return name;
        } catch (const DatabaseError&) {
            // A table that cannot be read whole is no proof of a backup.
        }
    }
    return std::nullopt;
}

std::string freeBackupName(Connection& database, const std::string& prefix, QDateTime now) {
    for (;; now = now.addSecs(1)) {
        const std::string name = prefix + now.toString("yyyyMMddHHmmss").toStdString();
        auto cursor = database.open("SELECT COUNT(*) FROM user_objects WHERE object_name = " +
                                    quotedText(name));
        Row row;
        if (!cursor->fetch(row) || row.empty() || row[0].value_or("0") == "0")
            return name;
    }
}

bool referencedByOtherTables(Connection& database, const std::string& table) {
    auto cursor = database.open(
        "SELECT COUNT(*) FROM user_constraints WHERE constraint_type = 'R' AND table_name <> " +
        quotedText(table) +
        " AND r_constraint_name IN (SELECT constraint_name FROM user_constraints WHERE "
        "table_name = " +
        quotedText(table) + " AND constraint_type IN ('P', 'U'))");
    Row row;
    return cursor->fetch(row) && !row.empty() && row[0].value_or("0") != "0";
}

std::vector<std::string> backupKeyAndTriggerDrops(Connection& database, const std::string& prefix) {
    // The prefix's "_" matches any character: the names are checked exactly.
    const std::string onBackups = " LIKE " + quotedText(prefix + "%");
    std::vector<std::string> drops;
    for (const auto& [trigger, table] :
         namesOnBackups(database,
                        "SELECT trigger_name, table_name FROM user_triggers WHERE table_name" +
                            onBackups + " ORDER BY trigger_name",
                        prefix))
        drops.push_back("DROP TRIGGER " + quotedName(trigger));
    // A foreign key goes before the key it refers to, which may be one of the same table.
    for (const auto& [key, table] : namesOnBackups(
             database,
             "SELECT constraint_name, table_name FROM user_constraints WHERE table_name" +
                 onBackups +
                 " AND constraint_type IN ('R', 'P', 'U') ORDER BY CASE constraint_type WHEN "
                 "'R' THEN 0 ELSE 1 END, constraint_name",
             prefix))
        drops.push_back("ALTER TABLE " + quotedName(table) + " DROP CONSTRAINT " + quotedName(key));
    return drops;
}

std::vector<std::string> backupIndexDrops(Connection& database, const std::string& prefix) {
    std::vector<std::string> drops;
    // A LOB's index, and the table itself when it is organized as an index, go with the table.
    for (const auto& [index, table] :
         namesOnBackups(database,
                        "SELECT index_name, table_name FROM user_indexes WHERE table_name LIKE " +
                            quotedText(prefix + "%") +
                            " AND index_type NOT IN ('LOB', 'IOT - TOP') ORDER BY index_name",
                        prefix))
        drops.push_back("DROP INDEX " + quotedName(index));
    return drops;
}

} // namespace dbupdate::upgrade
