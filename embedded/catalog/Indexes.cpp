// The catalogue of indexes, and the Oracle names of the unique keys SQLite enforces.
#include "Catalog.h"

#include <string>

namespace dbupdate::embedded {

void Catalog::loadIndexes(TableInfo& table) {
    {
        auto& rows = db_.prepare(
            "SELECT owner, index_name, uniqueness, physical_name, generated FROM ora_indexes "
            "WHERE table_owner = ?1 AND table_name = ?2 ORDER BY rowid");
        StatementReset reset(rows);
        rows.bind(1, table.owner).bind(2, table.name);
        while (rows.step()) {
            IndexInfo index;
            index.owner = rows.columnText(0);
            index.name = rows.columnText(1);
            index.tableOwner = table.owner;
            index.table = table.name;
            index.unique = rows.columnText(2) == "UNIQUE";
            index.physical = rows.columnText(3);
            index.generatedName = rows.columnText(4) == "Y";
            table.indexes.push_back(std::move(index));
        }
    }
    for (auto& index : table.indexes) {
        auto& rows = db_.prepare("SELECT column_name, column_expression, descend "
                                 "FROM ora_ind_columns WHERE owner = ?1 AND index_name = ?2 "
                                 "ORDER BY column_position");
        StatementReset reset(rows);
        rows.bind(1, index.owner).bind(2, index.name);
        while (rows.step())
            index.columns.push_back(IndexColumn{rows.columnOptionalText(0), rows.columnText(1),
                                                rows.columnText(2) == "DESC"});
    }
}

std::optional<IndexInfo> Catalog::findIndex(const std::string& owner, const std::string& name) {
    std::string tableOwner, table;
    {
        auto& row = db_.prepare("SELECT table_owner, table_name FROM ora_indexes "
                                "WHERE owner = ?1 AND index_name = ?2");
        StatementReset reset(row);
        row.bind(1, owner).bind(2, name);
        if (!row.step())
            return std::nullopt;
        tableOwner = row.columnText(0);
        table = row.columnText(1);
    }
    auto info = findTable(tableOwner, table);
    if (!info)
        return std::nullopt;
    for (const auto& index : info->indexes)
        if (index.owner == owner && index.name == name)
            return index;
    return std::nullopt;
}

std::optional<std::string> Catalog::uniqueKeyName(const std::string& physicalIndex) {
    auto& row = db_.prepare("SELECT report_name FROM ora_unique_keys WHERE physical_name = ?1");
    StatementReset reset(row);
    row.bind(1, physicalIndex);
    if (!row.step())
        return std::nullopt;
    return row.columnText(0);
}

void Catalog::addIndex(const IndexInfo& index) {
    {
        auto& insert =
            db_.prepare("INSERT INTO ora_indexes VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        StatementReset reset(insert);
        insert.bind(1, index.owner)
            .bind(2, index.name)
            .bind(3, index.tableOwner)
            .bind(4, index.table)
            .bind(5, std::string_view{index.unique ? "UNIQUE" : "NONUNIQUE"})
            .bind(6, std::string_view{index.functionBased() ? "FUNCTION-BASED NORMAL" : "NORMAL"})
            .bind(7, index.physical)
            .bind(8, std::string_view{index.generatedName ? "Y" : "N"})
            .bind(9, nextCounter("object_id"))
            .bind(10, now_)
            .run();
    }
    for (std::size_t i = 0; i < index.columns.size(); ++i) {
        auto& insert = db_.prepare("INSERT INTO ora_ind_columns VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        StatementReset reset(insert);
        insert.bind(1, index.owner)
            .bind(2, index.name)
            .bind(3, static_cast<std::int64_t>(i + 1))
            .bind(4, index.columns[i].column)
            .bind(5, index.columns[i].expression)
            .bind(6, std::string_view{index.columns[i].descending ? "DESC" : "ASC"})
            .run();
    }
    updateCached(index.tableOwner, index.table,
                 [&](TableInfo& table) { table.indexes.push_back(index); });
}

void Catalog::removeIndex(const std::string& owner, const std::string& name) {
    for (const char* sql :
         {"DELETE FROM ora_unique_keys WHERE physical_name IN (SELECT physical_name FROM "
          "ora_indexes WHERE owner = ?1 AND index_name = ?2)",
          "DELETE FROM ora_ind_columns WHERE owner = ?1 AND index_name = ?2",
          "DELETE FROM ora_indexes WHERE owner = ?1 AND index_name = ?2"}) {
        auto& remove = db_.prepare(sql);
        StatementReset reset(remove);
        remove.bind(1, owner).bind(2, name).run();
    }
}

void Catalog::addUniqueKey(const std::string& physicalIndex, const std::string& reportName) {
    auto& insert = db_.prepare("INSERT OR REPLACE INTO ora_unique_keys VALUES(?1, ?2)");
    StatementReset reset(insert);
    insert.bind(1, physicalIndex).bind(2, reportName).run();
}

void Catalog::removeUniqueKey(const std::string& physicalIndex) {
    auto& remove = db_.prepare("DELETE FROM ora_unique_keys WHERE physical_name = ?1");
    StatementReset reset(remove);
    remove.bind(1, physicalIndex).run();
}

} // namespace dbupdate::embedded
