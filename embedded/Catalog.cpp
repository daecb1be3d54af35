// The Oracle catalogue kept in the engine's own SQLite tables, with a cache of table layouts.
#include "Catalog.h"

#include "platform/LocalClock.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace dbupdate::embedded {

namespace {

constexpr const char* formatMark = "dbupdate embedded database 2";

constexpr const char* schemaSql = R"(
CREATE TABLE ora_meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE ora_users(user_name TEXT PRIMARY KEY, password_hash TEXT NOT NULL,
    created TEXT NOT NULL);
CREATE TABLE ora_tables(owner TEXT, table_name TEXT, physical_name TEXT NOT NULL,
    tablespace_name TEXT, initial_extent INTEGER, max_extents INTEGER, logging TEXT,
    object_id INTEGER, created TEXT, last_ddl_time TEXT, segment_created TEXT,
    PRIMARY KEY(owner, table_name));
CREATE TABLE ora_columns(owner TEXT, table_name TEXT, column_name TEXT, physical_name TEXT,
    column_id INTEGER, data_type TEXT, data_length INTEGER, data_precision INTEGER,
    data_scale INTEGER, char_length INTEGER, char_used TEXT, data_default TEXT,
    PRIMARY KEY(owner, table_name, column_name));
CREATE TABLE ora_constraints(owner TEXT, constraint_name TEXT, constraint_type TEXT,
    table_name TEXT, search_condition TEXT, r_owner TEXT, r_constraint_name TEXT,
    r_table_name TEXT, index_name TEXT, index_created INTEGER, enforcer TEXT, generated TEXT,
    last_change TEXT, PRIMARY KEY(owner, constraint_name));
CREATE INDEX ora_constraints_table ON ora_constraints(owner, table_name);
CREATE INDEX ora_constraints_parent ON ora_constraints(r_owner, r_constraint_name);
CREATE TABLE ora_cons_columns(owner TEXT, constraint_name TEXT, table_name TEXT,
    column_name TEXT, position INTEGER, r_column_name TEXT,
    PRIMARY KEY(owner, constraint_name, column_name));
CREATE INDEX ora_cons_columns_column ON ora_cons_columns(owner, table_name, column_name);
CREATE TABLE ora_indexes(owner TEXT, index_name TEXT, table_owner TEXT, table_name TEXT,
    uniqueness TEXT, index_type TEXT, physical_name TEXT, generated TEXT, object_id INTEGER,
    created TEXT, PRIMARY KEY(owner, index_name));
CREATE INDEX ora_indexes_table ON ora_indexes(table_owner, table_name);
CREATE TABLE ora_ind_columns(owner TEXT, index_name TEXT, column_position INTEGER,
    column_name TEXT, column_expression TEXT, descend TEXT,
    PRIMARY KEY(owner, index_name, column_position));
CREATE TABLE ora_unique_keys(physical_name TEXT PRIMARY KEY, report_name TEXT);
CREATE TABLE ora_sequences(owner TEXT, sequence_name TEXT, min_value INTEGER,
    max_value INTEGER, increment_by INTEGER, cycle_flag TEXT, order_flag TEXT,
    cache_size INTEGER, next_value INTEGER, last_number INTEGER, object_id INTEGER,
    created TEXT, PRIMARY KEY(owner, sequence_name));
CREATE TABLE ora_triggers(owner TEXT, trigger_name TEXT, table_owner TEXT, table_name TEXT,
    description TEXT, trigger_body TEXT, sequence_owner TEXT, sequence_name TEXT,
    column_name TEXT, status TEXT, object_id INTEGER, created TEXT,
    PRIMARY KEY(owner, trigger_name));
CREATE INDEX ora_triggers_table ON ora_triggers(table_owner, table_name);
CREATE TABLE ora_errors(owner TEXT, name TEXT, type TEXT, sequence INTEGER, line INTEGER,
    position INTEGER, text TEXT, attribute TEXT);
INSERT INTO ora_meta VALUES('catalog_version', 0), ('system_name', 0), ('object_id', 0);
)";

bool isPlainName(const std::string& name) {
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#')
            return false;
    return !name.empty();
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<int> optionalInt(SqliteStatement& row, int column) {
    auto value = row.columnOptionalInt(column);
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

std::string currentDateText() {
    const platform::LocalDateTime now = platform::localDateTimeNow();
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return text;
}

void Catalog::createSchema(SqliteDatabase& db) {
    db.exec(schemaSql);
    auto& mark = db.prepare("INSERT INTO ora_meta VALUES('format', ?1)");
    StatementReset reset(mark);
    mark.bind(1, std::string_view{formatMark}).run();
}

bool Catalog::hasSchema(SqliteDatabase& db) {
    auto& check = db.prepare("SELECT value FROM ora_meta WHERE name = 'format'");
    StatementReset reset(check);
    return check.step() && check.columnText(0) == formatMark;
}

void Catalog::refresh() {
    auto& version = db_.prepare("SELECT value FROM ora_meta WHERE name = 'catalog_version'");
    StatementReset reset(version);
    const std::int64_t current = version.step() ? version.columnInt(0) : 0;
    if (cachedVersion_ != current) {
        tables_.clear();
        cachedVersion_ = current;
    }
}

void Catalog::markChanged() {
    db_.prepare("UPDATE ora_meta SET value = value + 1 WHERE name = 'catalog_version'").run();
    tables_.clear();
    cachedVersion_.reset();
}

void Catalog::forget() {
    tables_.clear();
    cachedVersion_.reset();
}

std::shared_ptr<const TableInfo> Catalog::findTable(const std::string& owner,
                                                    const std::string& name) {
    const auto key = std::make_pair(owner, name);
    if (auto found = tables_.find(key); found != tables_.end())
        return found->second;
    auto table = loadTable(owner, name);
    if (table)
        tables_.emplace(key, table);
    return table;
}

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

ConstraintInfo Catalog::readConstraint(SqliteStatement& row) {
    ConstraintInfo constraint;
    constraint.owner = row.columnText(0);
    constraint.name = row.columnText(1);
    constraint.type = row.columnText(2).front();
    constraint.table = row.columnText(3);
    constraint.searchCondition = row.columnText(4);
    constraint.referencedOwner = row.columnText(5);
    constraint.referencedConstraint = row.columnText(6);
    constraint.referencedTable = row.columnText(7);
    constraint.indexName = row.columnText(8);
    constraint.indexCreated = row.columnInt(9) != 0;
    constraint.generatedName = row.columnText(10) == "GENERATED NAME";
    constraint.enforcer = row.columnText(11);
    return constraint;
}

void Catalog::readConstraintColumns(ConstraintInfo& constraint) {
    auto& rows = db_.prepare("SELECT column_name, r_column_name FROM ora_cons_columns "
                             "WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position");
    StatementReset reset(rows);
    rows.bind(1, constraint.owner).bind(2, constraint.name);
    while (rows.step()) {
        constraint.columns.push_back(rows.columnText(0));
        if (auto parent = rows.columnOptionalText(1))
            constraint.referencedColumns.push_back(*parent);
    }
}

constexpr const char* constraintColumns =
    "SELECT owner, constraint_name, constraint_type, table_name, search_condition, r_owner, "
    "r_constraint_name, r_table_name, index_name, index_created, generated, enforcer "
    "FROM ora_constraints ";

void Catalog::loadConstraints(TableInfo& table) {
    {
        auto& rows = db_.prepare(std::string(constraintColumns) +
                                 "WHERE owner = ?1 AND table_name = ?2 ORDER BY rowid");
        StatementReset reset(rows);
        rows.bind(1, table.owner).bind(2, table.name);
        while (rows.step())
            table.constraints.push_back(readConstraint(rows));
    }
    for (auto& constraint : table.constraints)
        readConstraintColumns(constraint);
}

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

void Catalog::loadTriggers(TableInfo& table) {
    auto& rows = db_.prepare(
        "SELECT owner, trigger_name, sequence_owner, sequence_name, column_name, status "
        "FROM ora_triggers WHERE table_owner = ?1 AND table_name = ?2 ORDER BY rowid");
    StatementReset reset(rows);
    rows.bind(1, table.owner).bind(2, table.name);
    while (rows.step()) {
        TriggerInfo trigger;
        trigger.owner = rows.columnText(0);
        trigger.name = rows.columnText(1);
        trigger.tableOwner = table.owner;
        trigger.table = table.name;
        trigger.sequenceOwner = rows.columnText(2);
        trigger.sequenceName = rows.columnText(3);
        trigger.column = rows.columnText(4);
        trigger.valid = rows.columnText(5) == "VALID";
        table.triggers.push_back(std::move(trigger));
    }
}

std::optional<SequenceInfo> Catalog::findSequence(const std::string& owner,
                                                  const std::string& name) {
    auto& row = db_.prepare("SELECT next_value, last_number, increment_by, min_value, max_value, "
                            "cache_size, cycle_flag, order_flag FROM ora_sequences "
                            "WHERE owner = ?1 AND sequence_name = ?2");
    StatementReset reset(row);
    row.bind(1, owner).bind(2, name);
    if (!row.step())
        return std::nullopt;
    SequenceInfo sequence;
    sequence.owner = owner;
    sequence.name = name;
    sequence.nextValue = row.columnInt(0);
    sequence.lastNumber = row.columnInt(1);
    sequence.incrementBy = row.columnInt(2);
    sequence.minValue = row.columnInt(3);
    sequence.maxValue = row.columnOptionalInt(4);
    sequence.cache = row.columnInt(5);
    sequence.cycle = row.columnText(6) == "Y";
    sequence.order = row.columnText(7) == "Y";
    return sequence;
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

std::optional<ConstraintInfo> Catalog::findConstraint(const std::string& owner,
                                                      const std::string& name) {
    std::optional<ConstraintInfo> constraint;
    {
        auto& row = db_.prepare(std::string(constraintColumns) +
                                "WHERE owner = ?1 AND constraint_name = ?2");
        StatementReset reset(row);
        row.bind(1, owner).bind(2, name);
        if (!row.step())
            return std::nullopt;
        constraint = readConstraint(row);
    }
    readConstraintColumns(*constraint);
    return constraint;
}

std::optional<TriggerInfo> Catalog::findTrigger(const std::string& owner, const std::string& name) {
    auto& row = db_.prepare("SELECT table_owner, table_name, sequence_owner, sequence_name, "
                            "column_name, status FROM ora_triggers "
                            "WHERE owner = ?1 AND trigger_name = ?2");
    StatementReset reset(row);
    row.bind(1, owner).bind(2, name);
    if (!row.step())
        return std::nullopt;
    return TriggerInfo{owner,
                       name,
                       row.columnText(0),
                       row.columnText(1),
                       row.columnText(2),
                       row.columnText(3),
                       row.columnText(4),
                       row.columnText(5) == "VALID"};
}

std::vector<ConstraintInfo> Catalog::referencingKeys(const std::string& owner,
                                                     const std::string& constraint) {
    std::vector<ConstraintInfo> keys;
    {
        auto& rows = db_.prepare(std::string(constraintColumns) +
                                 "WHERE r_owner = ?1 AND r_constraint_name = ?2 ORDER BY rowid");
        StatementReset reset(rows);
        rows.bind(1, owner).bind(2, constraint);
        while (rows.step())
            keys.push_back(readConstraint(rows));
    }
    for (auto& key : keys)
        readConstraintColumns(key);
    return keys;
}

bool Catalog::objectNameUsed(const std::string& owner, const std::string& name) {
    auto& row =
        db_.prepare("SELECT 1 FROM ora_tables WHERE owner = ?1 AND table_name = ?2 UNION ALL "
                    "SELECT 1 FROM ora_sequences WHERE owner = ?1 AND sequence_name = ?2");
    StatementReset reset(row);
    row.bind(1, owner).bind(2, name);
    return row.step();
}

bool Catalog::userExists(const std::string& user) {
    return passwordHash(user).has_value();
}

std::optional<std::string> Catalog::passwordHash(const std::string& user) {
    auto& row = db_.prepare("SELECT password_hash FROM ora_users WHERE user_name = ?1");
    StatementReset reset(row);
    row.bind(1, user);
    if (!row.step())
        return std::nullopt;
    return row.columnText(0);
}

std::optional<std::string> Catalog::decoyPasswordHash() {
    auto& row = db_.prepare("SELECT value FROM ora_meta WHERE name = 'decoy_password_hash'");
    StatementReset reset(row);
    if (!row.step())
        return std::nullopt;
    return row.columnText(0);
}

std::optional<std::string> Catalog::uniqueKeyName(const std::string& physicalIndex) {
    auto& row = db_.prepare("SELECT report_name FROM ora_unique_keys WHERE physical_name = ?1");
    StatementReset reset(row);
    row.bind(1, physicalIndex);
    if (!row.step())
        return std::nullopt;
    return row.columnText(0);
}

std::vector<TriggerInfo> Catalog::triggersUsingSequence(const std::string& owner,
                                                        const std::string& sequence) {
    std::vector<std::pair<std::string, std::string>> names;
    {
        auto& rows = db_.prepare("SELECT owner, trigger_name FROM ora_triggers "
                                 "WHERE sequence_owner = ?1 AND sequence_name = ?2");
        StatementReset reset(rows);
        rows.bind(1, owner).bind(2, sequence);
        while (rows.step())
            names.emplace_back(rows.columnText(0), rows.columnText(1));
    }
    std::vector<TriggerInfo> triggers;
    for (const auto& [triggerOwner, name] : names)
        if (auto trigger = findTrigger(triggerOwner, name))
            triggers.push_back(*trigger);
    return triggers;
}

std::int64_t Catalog::nextCounter(const std::string& name) {
    auto& update = db_.prepare("UPDATE ora_meta SET value = value + 1 WHERE name = ?1 "
                               "RETURNING value");
    StatementReset reset(update);
    update.bind(1, name);
    update.step();
    return update.columnInt(0);
}

std::string Catalog::nextSystemName() {
    char name[32];
    std::snprintf(name, sizeof name, "SYS_C%06lld",
                  static_cast<long long>(nextCounter("system_name")));
    return name;
}

std::string Catalog::uniquePhysicalName(const std::string& candidate) {
    auto& row = db_.prepare("SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    for (int attempt = 1;; ++attempt) {
        const std::string name =
            attempt == 1 ? candidate : candidate + "#" + std::to_string(attempt);
        StatementReset reset(row);
        row.bind(1, name);
        if (!row.step())
            return name;
    }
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
            return equalsIgnoringCase(c.physical, candidate);
        });
        if (!taken)
            return candidate;
    }
}

void Catalog::addUser(const std::string& user, const std::string& passwordHash) {
    auto& insert = db_.prepare("INSERT INTO ora_users VALUES(?1, ?2, ?3)");
    StatementReset reset(insert);
    insert.bind(1, user).bind(2, passwordHash).bind(3, currentDateText()).run();
}

void Catalog::storeDecoyPasswordHash(const std::string& hash) {
    auto& insert = db_.prepare("INSERT OR IGNORE INTO ora_meta VALUES('decoy_password_hash', ?1)");
    StatementReset reset(insert);
    insert.bind(1, hash).run();
}

void Catalog::addTable(const TableInfo& table, const std::string& tablespace,
                       std::optional<std::int64_t> initialExtent,
                       std::optional<std::int64_t> maxExtents, bool logging) {
    const std::string now = currentDateText();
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
            .bind(9, now)
            .run();
    }
    for (const auto& column : table.columns)
        addColumn(table.owner, table.name, column);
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
        "UPDATE ora_triggers SET column_name = ?4 WHERE table_owner = ?1 AND table_name = ?2 AND "
        "column_name = ?3",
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

void Catalog::addConstraint(const ConstraintInfo& constraint) {
    {
        auto& insert = db_.prepare("INSERT INTO ora_constraints VALUES(?1, ?2, ?3, ?4, ?5, ?6, "
                                   "?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        StatementReset reset(insert);
        insert.bind(1, constraint.owner)
            .bind(2, constraint.name)
            .bind(3, std::string(1, constraint.type))
            .bind(4, constraint.table);
        if (constraint.type == 'C')
            insert.bind(5, constraint.searchCondition);
        if (constraint.type == 'R')
            insert.bind(6, constraint.referencedOwner)
                .bind(7, constraint.referencedConstraint)
                .bind(8, constraint.referencedTable);
        if (constraint.type == 'P' || constraint.type == 'U')
            insert.bind(9, constraint.indexName);
        insert.bind(10, static_cast<std::int64_t>(constraint.indexCreated ? 1 : 0))
            .bind(11, constraint.enforcer)
            .bind(12, std::string_view{constraint.generatedName ? "GENERATED NAME" : "USER NAME"})
            .bind(13, currentDateText())
            .run();
    }
    for (std::size_t i = 0; i < constraint.columns.size(); ++i) {
        auto& insert = db_.prepare("INSERT INTO ora_cons_columns VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        StatementReset reset(insert);
        insert.bind(1, constraint.owner)
            .bind(2, constraint.name)
            .bind(3, constraint.table)
            .bind(4, constraint.columns[i]);
        if (constraint.type != 'C')
            insert.bind(5, static_cast<std::int64_t>(i + 1));
        if (i < constraint.referencedColumns.size())
            insert.bind(6, constraint.referencedColumns[i]);
        insert.run();
    }
}

void Catalog::removeConstraint(const std::string& owner, const std::string& name) {
    for (const char* sql :
         {"DELETE FROM ora_cons_columns WHERE owner = ?1 AND constraint_name = ?2",
          "DELETE FROM ora_constraints WHERE owner = ?1 AND constraint_name = ?2"}) {
        auto& remove = db_.prepare(sql);
        StatementReset reset(remove);
        remove.bind(1, owner).bind(2, name).run();
    }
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
            .bind(10, currentDateText())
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

void Catalog::addSequence(const SequenceInfo& sequence) {
    auto& insert = db_.prepare("INSERT INTO ora_sequences VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                               "?9, ?10, ?11, ?12)");
    StatementReset reset(insert);
    insert.bind(1, sequence.owner).bind(2, sequence.name).bind(3, sequence.minValue);
    if (sequence.maxValue)
        insert.bind(4, *sequence.maxValue);
    insert.bind(5, sequence.incrementBy)
        .bind(6, std::string_view{sequence.cycle ? "Y" : "N"})
        .bind(7, std::string_view{sequence.order ? "Y" : "N"})
        .bind(8, sequence.cache)
        .bind(9, sequence.nextValue)
        .bind(10, sequence.lastNumber)
        .bind(11, nextCounter("object_id"))
        .bind(12, currentDateText())
        .run();
}

void Catalog::removeSequence(const std::string& owner, const std::string& name) {
    auto& remove = db_.prepare("DELETE FROM ora_sequences WHERE owner = ?1 AND sequence_name = ?2");
    StatementReset reset(remove);
    remove.bind(1, owner).bind(2, name).run();
}

void Catalog::storeSequenceState(const SequenceInfo& sequence) {
    auto& update = db_.prepare("UPDATE ora_sequences SET next_value = ?3, last_number = ?4 "
                               "WHERE owner = ?1 AND sequence_name = ?2");
    StatementReset reset(update);
    update.bind(1, sequence.owner)
        .bind(2, sequence.name)
        .bind(3, sequence.nextValue)
        .bind(4, sequence.lastNumber)
        .run();
}

void Catalog::addTrigger(const TriggerInfo& trigger, const std::string& description,
                         const std::string& body) {
    auto& insert = db_.prepare("INSERT INTO ora_triggers VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                               "?9, ?10, ?11, ?12)");
    StatementReset reset(insert);
    insert.bind(1, trigger.owner)
        .bind(2, trigger.name)
        .bind(3, trigger.tableOwner)
        .bind(4, trigger.table)
        .bind(5, description)
        .bind(6, body)
        .bind(7, trigger.sequenceOwner)
        .bind(8, trigger.sequenceName)
        .bind(9, trigger.column)
        .bind(10, std::string_view{trigger.valid ? "VALID" : "INVALID"})
        .bind(11, nextCounter("object_id"))
        .bind(12, currentDateText())
        .run();
}

void Catalog::removeTrigger(const std::string& owner, const std::string& name) {
    for (const char* sql :
         {"DELETE FROM ora_errors WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER'",
          "DELETE FROM ora_triggers WHERE owner = ?1 AND trigger_name = ?2"}) {
        auto& remove = db_.prepare(sql);
        StatementReset reset(remove);
        remove.bind(1, owner).bind(2, name).run();
    }
}

void Catalog::setTriggerValid(const std::string& owner, const std::string& name, bool valid) {
    auto& update =
        db_.prepare("UPDATE ora_triggers SET status = ?3 WHERE owner = ?1 AND trigger_name = ?2");
    StatementReset reset(update);
    update.bind(1, owner)
        .bind(2, name)
        .bind(3, std::string_view{valid ? "VALID" : "INVALID"})
        .run();
}

void Catalog::setErrors(const std::string& owner, const std::string& name, const std::string& type,
                        const std::vector<std::string>& errors) {
    {
        auto& remove =
            db_.prepare("DELETE FROM ora_errors WHERE owner = ?1 AND name = ?2 AND type = ?3");
        StatementReset reset(remove);
        remove.bind(1, owner).bind(2, name).bind(3, type).run();
    }
    for (std::size_t i = 0; i < errors.size(); ++i) {
        auto& insert =
            db_.prepare("INSERT INTO ora_errors VALUES(?1, ?2, ?3, ?4, 1, 1, ?5, 'ERROR')");
        StatementReset reset(insert);
        insert.bind(1, owner)
            .bind(2, name)
            .bind(3, type)
            .bind(4, static_cast<std::int64_t>(i + 1))
            .bind(5, errors[i])
            .run();
    }
}

} // namespace dbupdate::embedded
