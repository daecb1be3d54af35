// The catalogue of tables and their columns: loading a layout, adding, renaming, dropping.
#include "Catalog.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <sqlite3.h>
#include <string>

namespace dbupdate::embedded {

namespace {

bool isPlainName(const std::string& name) {
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#')
            return false;
    return !name.empty();
}

std::optional<int> optionalInt(SqliteStatement& row, int column) {
    auto value = row.columnOptionalInt(column);
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

std::shared_ptr<const TableInfo> Catalog::loadTable(const std::string& owner,
                                                    const std::string& name) {
    auto table = std::make_shared<TableInfo>();
    {
        auto& row = db_.prepare(
            "SELECT physical_name, segment_created FROM ora_tables WHERE owner = ?1 AND "
            "table_name = ?2");
        StatementReset reset(row);
        row.bind(1, owner).bind(2, name);
        if (!row.step())
            return nullptr;
        table->owner = owner;
        table->name = name;
        table->physical = row.columnText(0);
        table->segmentCreated = row.columnText(1) == "YES";
    }
    {
        auto& rows = db_.prepare(
            "SELECT column_name, physical_name, column_id, data_type, data_length, "
            "data_precision, data_scale, char_length, char_used, data_default FROM ora_columns "
            "WHERE owner = ?1 AND table_name = ?2 ORDER BY column_id");
        StatementReset reset(rows);
        rows.bind(1, owner).bind(2, name);
        while (rows.step()) {
            ColumnInfo column;
            column.name = rows.columnText(0);
            column.physical = rows.columnText(1);
            column.id = static_cast<int>(rows.columnInt(2));
            column.type = ColumnType::fromDictionary(
                rows.columnText(3), static_cast<int>(rows.columnInt(4)), optionalInt(rows, 5),
                optionalInt(rows, 6), static_cast<int>(rows.columnInt(7)),
                rows.columnOptionalText(8));
            column.defaultText = rows.columnOptionalText(9);
            table->columns.push_back(std::move(column));
        }
    }
    loadConstraints(*table);
    loadIndexes(*table);
    loadTriggers(*table);
    for (auto& column : table->columns)
        for (const auto& constraint : table->constraints)
            if ((constraint.type == 'P' || constraint.isNotNull()) &&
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
    {
        auto& insert = db_.prepare("INSERT INTO ora_tables VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                                   "?9, ?9, 'NO')");
        StatementReset reset(insert);
        insert.bind(1, table.owner).bind(2, table.name).bind(3, table.physical).bind(4, tablespace);
        if (initialExtent)
            insert.bind(5, *initialExtent);
        if (maxExtents)
            insert.bind(6, *maxExtents);
        insert.bind(7, std::string_view{logging ? "YES" : "NO"})
            .bind(8, nextCounter("object_id"))
            .bind(9, now_)
            .run();
    }
    auto stored = std::make_shared<TableInfo>();
    stored->owner = table.owner;
    stored->name = table.name;
    stored->physical = table.physical;
    for (const auto& column : table.columns) {
        addColumn(table.owner, table.name, column);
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
    auto& update = db_.prepare(
        "UPDATE ora_tables SET segment_created = 'YES' WHERE owner = ?1 AND table_name = ?2");
    StatementReset reset(update);
    update.bind(1, owner).bind(2, name).run();
    tables_.erase(std::make_pair(owner, name));
}

void Catalog::removeTable(const std::string& owner, const std::string& name) {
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
    for (const char* sql : deletes) {
        auto& remove = db_.prepare(sql);
        StatementReset reset(remove);
        remove.bind(1, owner).bind(2, name).run();
    }
}

void Catalog::renameTable(const std::string& owner, const std::string& from,
                          const std::string& to) {
    static constexpr const char* renames[] = {
        "UPDATE ora_tables SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
        "UPDATE ora_columns SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
        "UPDATE ora_constraints SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
        "UPDATE ora_constraints SET r_table_name = ?3 WHERE r_owner = ?1 AND r_table_name = ?2",
        "UPDATE ora_cons_columns SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
        "UPDATE ora_indexes SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2",
        "UPDATE ora_triggers SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2",
    };
    for (const char* sql : renames) {
        auto& rename = db_.prepare(sql);
        StatementReset reset(rename);
        rename.bind(1, owner).bind(2, from).bind(3, to).run();
    }
    tables_.clear();
}

void Catalog::addColumn(const std::string& owner, const std::string& table,
                        const ColumnInfo& column) {
    auto& insert = db_.prepare("INSERT INTO ora_columns VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                               "?9, ?10, ?11, ?12)");
    StatementReset reset(insert);
    insert.bind(1, owner).bind(2, table).bind(3, column.name).bind(4, column.physical);
    insert.bind(5, static_cast<std::int64_t>(column.id))
        .bind(6, column.type.dataType())
        .bind(7, static_cast<std::int64_t>(column.type.dataLength()));
    if (auto precision = column.type.dataPrecision())
        insert.bind(8, static_cast<std::int64_t>(*precision));
    if (auto scale = column.type.dataScale())
        insert.bind(9, static_cast<std::int64_t>(*scale));
    insert.bind(10, static_cast<std::int64_t>(column.type.charLength()))
        .bind(11, column.type.charUsed())
        .bind(12, column.defaultText)
        .run();
}

void Catalog::removeColumn(const std::string& owner, const std::string& table,
                           const std::string& column) {
    auto& remove = db_.prepare(
        "DELETE FROM ora_columns WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3");
    StatementReset reset(remove);
    remove.bind(1, owner).bind(2, table).bind(3, column).run();
}

void Catalog::renumberColumns(const std::string& owner, const std::string& table) {
    std::vector<std::string> names;
    {
        auto& rows = db_.prepare("SELECT column_name FROM ora_columns WHERE owner = ?1 AND "
                                 "table_name = ?2 ORDER BY column_id");
        StatementReset reset(rows);
        rows.bind(1, owner).bind(2, table);
        while (rows.step())
            names.push_back(rows.columnText(0));
    }
    auto& renumber = db_.prepare("UPDATE ora_columns SET column_id = ?4 WHERE owner = ?1 AND "
                                 "table_name = ?2 AND column_name = ?3");
    for (std::size_t i = 0; i < names.size(); ++i) {
        StatementReset reset(renumber);
        renumber.bind(1, owner)
            .bind(2, table)
            .bind(3, names[i])
            .bind(4, static_cast<std::int64_t>(i + 1))
            .run();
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
    static constexpr const char* renames[] = {
        "UPDATE ora_columns SET column_name = ?4, physical_name = ?5 WHERE owner = ?1 AND "
        "table_name = ?2 AND column_name = ?3",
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
    for (const char* sql : renames) {
        auto& rename = db_.prepare(sql);
        StatementReset reset(rename);
        rename.bind(1, owner).bind(2, table).bind(3, from).bind(4, to);
        if (sqlite3_bind_parameter_count(rename.handle()) >= 5)
            rename.bind(5, physical);
        rename.run();
    }
}

} // namespace dbupdate::embedded
