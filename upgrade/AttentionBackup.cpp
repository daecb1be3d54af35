// Where the rows of an older attention table are kept before the table is dropped.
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
    // The prefix's "_" matches any character: the names are checked exactly below.
    std::map<std::string, std::vector<std::string>> columns;
    auto cursor = database.open("SELECT table_name, column_name FROM user_tab_columns WHERE "
                                "table_name = " +
                                quotedText(table) + " OR table_name LIKE " +
                                quotedText(prefix + "%") + " ORDER BY table_name, column_id");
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

} // namespace dbupdate::upgrade
