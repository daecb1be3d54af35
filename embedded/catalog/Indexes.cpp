// The catalogue of indexes, and the Oracle names of the unique keys SQLite enforces.
#include "Catalog.h"

#include <string>

namespace dbupdate::embedded {

void Catalog::loadIndexes(TableInfo& table) {
    {
        auto rows = db_.query(
            "SELECT owner, index_name, uniqueness, physical_name, generated FROM ora_indexes "
            "WHERE table_owner = ?1 AND table_name = ?2 ORDER BY rowid",
            table.owner, table.name);
        while (rows.step()) {
            IndexInfo index;
            index.owner = rows->columnText(0);
            index.name = rows->columnText(1);
            index.tableOwner = table.owner;
            index.table = table.name;
            index.unique = rows->columnText(2) == "UNIQUE";
            index.physical = rows->columnText(3);
            index.generatedName = rows->columnText(4) == "Y";
            table.indexes.push_back(std::move(index));
        }
    }
    for (auto& index : table.indexes) {
        auto rows = db_.query("SELECT column_name, column_expression, descend "
                              "FROM ora_ind_columns WHERE owner = ?1 AND index_name = ?2 "
                              "ORDER BY column_position",
                              index.owner, index.name);
        while (rows.step())
            index.columns.push_back(IndexColumn{rows->columnOptionalText(0), rows->columnText(1),
                                                rows->columnText(2) == "DESC"});
    }
}

std::optional<IndexInfo> Catalog::findIndex(const std::string& owner, const std::string& name) {
    std::string tableOwner, table;
    {
        auto row = db_.query("SELECT table_owner, table_name FROM ora_indexes "
                             "WHERE owner = ?1 AND index_name = ?2",
                             owner, name);
        if (!row.step())
            return std::nullopt;
        tableOwner = row->columnText(0);
        table = row->columnText(1);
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
    auto row = db_.query("SELECT report_name FROM ora_unique_keys WHERE physical_name = ?1",
                         physicalIndex);
    if (!row.step())
        return std::nullopt;
    return row->columnText(0);
}

void Catalog::addIndex(const IndexInfo& index) {
    const std::int64_t objectId = nextCounter(&Counters::objectId);
    db_.run("INSERT INTO ora_indexes VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", index.owner,
            index.name, index.tableOwner, index.table, index.unique ? "UNIQUE" : "NONUNIQUE",
            index.functionBased() ? "FUNCTION-BASED NORMAL" : "NORMAL", index.physical,
            index.generatedName ? "Y" : "N", objectId, now_);
    noteName(&SchemaNames::indexes, index.owner, index.name, true);
    for (std::size_t i = 0; i < index.columns.size(); ++i)
        db_.run("INSERT INTO ora_ind_columns VALUES(?1, ?2, ?3, ?4, ?5, ?6)", index.owner,
                index.name, i + 1, index.columns[i].column, index.columns[i].expression,
                index.columns[i].descending ? "DESC" : "ASC");
    updateCached(index.tableOwner, index.table,
                 [&](TableInfo& table) { table.indexes.push_back(index); });
}

void Catalog::removeIndex(const std::string& owner, const std::string& name) {
    layoutsChanged();
    for (const char* sql :
         {"DELETE FROM ora_unique_keys WHERE physical_name IN (SELECT physical_name FROM "
          "ora_indexes WHERE owner = ?1 AND index_name = ?2)",
          "DELETE FROM ora_ind_columns WHERE owner = ?1 AND index_name = ?2",
          "DELETE FROM ora_indexes WHERE owner = ?1 AND index_name = ?2"}) {
        db_.run(sql, owner, name);
    }
    noteName(&SchemaNames::indexes, owner, name, false);
}

void Catalog::addUniqueKey(const std::string& physicalIndex, const std::string& reportName) {
    db_.run("INSERT OR REPLACE INTO ora_unique_keys VALUES(?1, ?2)", physicalIndex, reportName);
}

void Catalog::removeUniqueKey(const std::string& physicalIndex) {
    db_.run("DELETE FROM ora_unique_keys WHERE physical_name = ?1", physicalIndex);
}

} // namespace dbupdate::embedded
