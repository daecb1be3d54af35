// The Oracle catalogue kept in the engine's own SQLite tables, with a cache of table layouts.
#include "Catalog.h"

#include "common/AsciiCase.h"
#include "embedded/storage/StoredFormUpgrade.h"

#include <algorithm>
#include <cstdio>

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
    last_change TEXT, delete_rule TEXT, status TEXT NOT NULL DEFAULT 'ENABLED',
    validated TEXT NOT NULL DEFAULT 'VALIDATED', PRIMARY KEY(owner, constraint_name));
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
    triggering_event TEXT NOT NULL DEFAULT 'INSERT', PRIMARY KEY(owner, trigger_name));
CREATE INDEX ora_triggers_table ON ora_triggers(table_owner, table_name);
CREATE TABLE ora_errors(owner TEXT, name TEXT, type TEXT, sequence INTEGER, line INTEGER,
    position INTEGER, text TEXT, attribute TEXT);
INSERT INTO ora_meta VALUES('catalog_version', 0), ('system_name', 0), ('object_id', 0);
)";

} // namespace

void Catalog::createSchema(SqliteDatabase& db) {
    db.exec(schemaSql);
    db.exec(StoredFormUpgrade::viewCatalogSql);
    db.run("INSERT INTO ora_meta VALUES('format', ?1)", formatMark);
}

bool Catalog::hasSchema(SqliteDatabase& db) {
    auto check = db.query("SELECT value FROM ora_meta WHERE name = 'format'");
    return check.step() && check->columnText(0) == formatMark;
}

void Catalog::refresh() {
    physicalNamesGiven_.clear();
    namesTouched_ = false;
    // The catalogue changes only with a commit of this connection, which keeps the cache up to
    // date or forgets it, or of another one, which changes the data version.
    const std::int64_t dataVersion = db_.dataVersion();
    if (cachedVersion_ && dataVersion == cachedDataVersion_)
        return;
    const Counters stored = readCounters();
    if (cachedVersion_ != stored.catalogVersion) {
        forget();
        if (namesVersion_ != stored.catalogVersion)
            names_.clear();
        cachedVersion_ = stored.catalogVersion;
    }
    namesVersion_ = stored.catalogVersion;
    counters_ = storedCounters_ = stored;
    cachedDataVersion_ = dataVersion;
}

void Catalog::markChanged() {
    const std::int64_t current = nextCounter(&Counters::catalogVersion);
    // The names held follow the definition's writes; should its commit fail, they go.
    namesVersion_ = current;
    namesTouched_ = true;
    // SQLite re-prepares every statement after a schema change, so reloading the next
    // statement's tables would cost a dozen preparations; a failed commit forgets them.
    if (layoutsStale_) {
        forget();
        return;
    }
    cachedVersion_ = current;
}

void Catalog::forget() {
    tables_.clear();
    cachedVersion_.reset();
    layoutsStale_ = false;
}

void Catalog::updateCached(const std::string& owner, const std::string& name,
                           const std::function<void(TableInfo&)>& change) {
    const auto cached = tables_.find(std::make_pair(owner, name));
    if (cached == tables_.end())
        return;
    auto table = std::make_shared<TableInfo>(*cached->second);
    change(*table);
    cached->second = std::move(table);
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

Catalog::Counters Catalog::readCounters() {
    Counters stored;
    auto rows = db_.query("SELECT name, value FROM ora_meta WHERE name IN ('catalog_version', "
                          "'system_name', 'object_id')");
    while (rows.step()) {
        const std::string name = rows->columnText(0);
        (name == "catalog_version" ? stored.catalogVersion
         : name == "system_name"   ? stored.systemName
                                   : stored.objectId) = rows->columnInt(1);
    }
    return stored;
}

Catalog::Counters& Catalog::counters() {
    // Only a rollback drops them, and with them nothing a statement drew is left unstored.
    if (!counters_)
        counters_ = storedCounters_ = readCounters();
    return *counters_;
}

std::int64_t Catalog::nextCounter(std::int64_t Counters::*counter) {
    return ++(counters().*counter);
}

void Catalog::storeCounters() {
    if (!counters_ || *counters_ == storedCounters_)
        return;
    static constexpr std::pair<const char*, std::int64_t Counters::*> names[] = {
        {"catalog_version", &Counters::catalogVersion},
        {"system_name", &Counters::systemName},
        {"object_id", &Counters::objectId},
    };
    for (const auto& [name, counter] : names)
        if ((*counters_).*counter != storedCounters_.*counter)
            db_.run("UPDATE ora_meta SET value = ?2 WHERE name = ?1", name, (*counters_).*counter);
    storedCounters_ = *counters_;
}

std::string Catalog::nextSystemName(const std::string& owner,
                                    const std::vector<std::string>& pending) {
    // A name written by a user, or one a failed statement handed out before its counter was
    // rolled back, is skipped: a generated name never collides.
    for (;;) {
        char name[32];
        std::snprintf(name, sizeof name, "SYS_C%06lld",
                      static_cast<long long>(nextCounter(&Counters::systemName)));
        if (std::find(pending.begin(), pending.end(), name) != pending.end())
            continue;
        const KeyNamesUsed used = keyNamesUsed(owner, name);
        if (!used.constraint && !used.index)
            return name;
    }
}

std::string Catalog::uniquePhysicalName(const std::string& candidate) {
    // A scan of sqlite_schema would cost a pass over every object.
    for (int attempt = 1;; ++attempt) {
        const std::string name =
            attempt == 1 ? candidate : candidate + "#" + std::to_string(attempt);
        const bool given = std::any_of(
            physicalNamesGiven_.begin(), physicalNamesGiven_.end(),
            [&](const std::string& other) { return equalsIgnoringAsciiCase(other, name); });
        if (given)
            continue;
        if (!db_.hasSchemaObject(name)) {
            physicalNamesGiven_.push_back(name);
            return name;
        }
    }
}

} // namespace dbupdate::embedded
