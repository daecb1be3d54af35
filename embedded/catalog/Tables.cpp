// The catalogue of tables and their columns: loading a layout, adding, renaming, dropping.
#include "Catalog.h"
#include "DictionaryColumnType.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dbupdate::embedded {

namespace {

bool isPlainName(const std::string& name) {
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#')
            return false;
    return !name.empty();
}

} // namespace

std::shared_ptr<const TableInfo> Catalog::loadTable(const std::string& owner,
                                                    const std::string& name) {
    auto table = std::make_shared<TableInfo>();
    {
        auto row =
            db_.query("SELECT physical_name, segment_created FROM ora_tables WHERE owner = ?1 "
                      "AND table_name = ?2",
                      owner, name);
        if (!row.step())
            return nullptr;
        table->owner = owner;
        table->name = name;
        table->physical = row->columnText(0);
        table->segmentCreated = row->columnText(1) == "YES";
    }
    {
        auto rows = db_.query(
            "SELECT column_name, physical_name, column_id, data_type, data_length, "
            "data_precision, data_scale, char_length, char_used, data_default FROM ora_columns "
            "WHERE owner = ?1 AND table_name = ?2 ORDER BY column_id",
            owner, name);
        while (rows.step()) {
            ColumnInfo column;
            column.name = rows->columnText(0);
            column.physical = rows->columnText(1);
            column.id = static_cast<int>(rows->columnInt(2));
            column.type = dictionaryColumnType(*rows, 3);
            column.defaultText = rows->columnOptionalText(9);
            table->columns.push_back(std::move(column));
        }
    }
    loadConstraints(*table);
    loadIndexes(*table);
    loadTriggers(*table);
    for (auto& column : table->columns)
        for (const auto& constraint : table->constraints)
            if ((constraint.type == 'P' || constraint.isNotNull()) && constraint.enabled &&
                std::find(constraint.columns.begin(), constraint.columns.end(), column.name) !=
                    constraint.columns.end())
                column.notNull = true;
    return table;
}

std::string Catalog::physicalColumnName(const std::vector<ColumnInfo>& existing,
                                        const std::string& name) {
    // SQLite compares column names without case and its error texts list them after a dot,
    // so the SQLite name is the Oracle name only when that stays unambiguous.
    const std::string base = isPlainName(name) ? name : "COL";
    for (int attempt = 1;; ++attempt) {
        const std::string candidate =
            attempt == 1 && base == name ? base : base + "#" + std::to_string(attempt);
        const bool taken = std::any_of(existing.begin(), existing.end(), [&](const ColumnInfo& c) {
            return equalsIgnoringAsciiCase(c.physical, candidate);
        });
        if (!taken)
            return candidate;
    }
}

void Catalog::addTable(const TableInfo& table, const std::string& tablespace,
                       std::optional<std::int64_t> initialExtent,
                       std::optional<std::int64_t> maxExtents, bool logging) {
    const std::int64_t objectId = nextCounter(&Counters::objectId);
    db_.run("INSERT INTO ora_tables VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, 'NO')",
            table.owner, table.name, table.physical, tablespace, initialExtent, maxExtents,
            logging ? "YES" : "NO", objectId, now_);
    noteName(&SchemaNames::objects, table.owner, table.name, true);
    auto stored = std::make_shared<TableInfo>();
    stored->owner = table.owner;
    stored->name = table.name;
    stored->physical = table.physical;
    for (const auto& column : table.columns) {
        insertColumnRow(table.owner, table.name, column);
        ColumnInfo read = column;
        read.type = ColumnType::fromDictionary(column.type.dataType(), column.type.dataLength(),
                                               column.type.dataPrecision(), column.type.dataScale(),
                                               column.type.charLength(), column.type.charUsed());
        read.notNull = false;
        stored->columns.push_back(std::move(read));
    }
    tables_[std::make_pair(table.owner, table.name)] = std::move(stored);
}

void Catalog::markSegmentCreated(const std::string& owner, const std::string& name) {
    db_.run("UPDATE ora_tables SET segment_created = 'YES' WHERE owner = ?1 AND table_name = ?2",
            owner, name);
    tables_.erase(std::make_pair(owner, name));
}

void Catalog::removeTable(const std::string& owner, const std::string& name) {
    layoutsChanged();
    if (!names_.empty()) {
        auto rows = db_.query("SELECT 1, owner, constraint_name FROM ora_constraints WHERE owner = "
                              "?1 AND table_name = ?2 UNION ALL SELECT 2, owner, index_name FROM "
                              "ora_indexes WHERE table_owner = ?1 AND table_name = ?2",
                              owner, name);
        while (rows.step())
            noteName(rows->columnInt(0) == 1 ? &SchemaNames::constraints : &SchemaNames::indexes,
                     rows->columnText(1), rows->columnText(2), false);
        noteName(&SchemaNames::objects, owner, name, false);
    }
    static constexpr const char* deletes[] = {
        "DELETE FROM ora_cons_columns WHERE owner = ?1 AND table_name = ?2",
        "DELETE FROM ora_constraints WHERE owner = ?1 AND table_name = ?2",
        "DELETE FROM ora_ind_columns WHERE owner || '.' || index_name IN (SELECT owner || '.' || "
        "index_name FROM ora_indexes WHERE table_owner = ?1 AND table_name = ?2)",
        "DELETE FROM ora_unique_keys WHERE physical_name IN (SELECT physical_name FROM "
        "ora_indexes WHERE table_owner = ?1 AND table_name = ?2)",
        "DELETE FROM ora_indexes WHERE table_owner = ?1 AND table_name = ?2",
        "DELETE FROM ora_errors WHERE type = 'TRIGGER' AND owner || '.' || name IN (SELECT owner "
        "|| '.' || trigger_name FROM ora_triggers WHERE table_owner = ?1 AND table_name = ?2)",
        "DELETE FROM ora_triggers WHERE table_owner = ?1 AND table_name = ?2",
        "DELETE FROM ora_columns WHERE owner = ?1 AND table_name = ?2",
        "DELETE FROM ora_tables WHERE owner = ?1 AND table_name = ?2",
    };
    for (const char* sql : deletes)
        db_.run(sql, owner, name);
}

void Catalog::renameTable(const std::string& owner, const std::string& from,
                          const std::string& to) {
    layoutsChanged();
    static constexpr const char* renames[] = {
        "UPDATE ora_tables SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
        "UPDATE ora_columns SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
        "UPDATE ora_constraints SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
        "UPDATE ora_constraints SET r_table_name = ?3 WHERE r_owner = ?1 AND r_table_name = ?2",
        "UPDATE ora_cons_columns SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
        "UPDATE ora_indexes SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2",
        "UPDATE ora_triggers SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2",
    };
    for (const char* sql : renames)
        db_.run(sql, owner, from, to);
    tables_.clear();
    noteName(&SchemaNames::objects, owner, from, false);
    noteName(&SchemaNames::objects, owner, to, true);
}

void Catalog::addColumn(const std::string& owner, const std::string& table,
                        const ColumnInfo& column) {
    insertColumnRow(owner, table, column);
    layoutsChanged();
}

void Catalog::insertColumnRow(const std::string& owner, const std::string& table,
                              const ColumnInfo& column) {
    db_.run("INSERT INTO ora_columns VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
            owner, table, column.name, column.physical, column.id, column.type.dataType(),
            column.type.dataLength(), column.type.dataPrecision(), column.type.dataScale(),
            column.type.charLength(), column.type.charUsed(), column.defaultText);
}

void Catalog::removeColumn(const std::string& owner, const std::string& table,
                           const std::string& column) {
    layoutsChanged();
    db_.run("DELETE FROM ora_columns WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
            owner, table, column);
}

void Catalog::renumberColumns(const std::string& owner, const std::string& table) {
    layoutsChanged();
    std::vector<std::string> names;
    {
        auto rows = db_.query("SELECT column_name FROM ora_columns WHERE owner = ?1 AND "
                              "table_name = ?2 ORDER BY column_id",
                              owner, table);
        while (rows.step())
            names.push_back(rows->columnText(0));
    }
    auto& renumber = db_.prepare("UPDATE ora_columns SET column_id = ?4 WHERE owner = ?1 AND "
                                 "table_name = ?2 AND column_name = ?3");
    for (std::size_t i = 0; i < names.size(); ++i) {
        StatementReset reset(renumber);
        renumber.bindAll(owner, table, names[i], i + 1).run();
    }
}

void Catalog::updateColumn(const std::string& owner, const std::string& table,
                           const ColumnInfo& column) {
    removeColumn(owner, table, column.name);
    addColumn(owner, table, column);
}

void Catalog::renameColumn(const std::string& owner, const std::string& table,
                           const std::string& from, const std::string& to,
                           const std::string& physical) {
    layoutsChanged();
    db_.run("UPDATE ora_columns SET column_name = ?4, physical_name = ?5 WHERE owner = ?1 AND "
            "table_name = ?2 AND column_name = ?3",
            owner, table, from, to, physical);
    static constexpr const char* references[] = {
        "UPDATE ora_constraints SET search_condition = '\"' || ?4 || '\" IS NOT NULL' WHERE "
        "owner = ?1 AND table_name = ?2 AND constraint_type = 'C' AND search_condition = "
        "'\"' || ?3 || '\" IS NOT NULL'",
        "UPDATE ora_cons_columns SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND "
        "column_name = ?3",
        "UPDATE ora_cons_columns SET r_column_name = ?4 WHERE r_column_name = ?3 AND "
        "owner || '.' || constraint_name IN (SELECT owner || '.' || constraint_name FROM "
        "ora_constraints WHERE r_owner = ?1 AND r_table_name = ?2)",
        "UPDATE ora_ind_columns SET column_name = ?4 WHERE column_name = ?3 AND owner || '.' || "
        "index_name IN (SELECT owner || '.' || index_name FROM ora_indexes WHERE table_owner = "
        "?1 AND table_name = ?2)",
    };
    for (const char* sql : references)
        db_.run(sql, owner, table, from, to);
}

} // namespace dbupdate::embedded
