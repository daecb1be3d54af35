// The Oracle catalogue kept in the engine's own SQLite tables, with a cache of table layouts.
#pragma once

#include "CatalogObjects.h"
#include "embedded/storage/SqliteDatabase.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

class Catalog {
public:
    // `now` is the running statement's time as DATE text, stamped on what it creates
    // (CREATED, LAST_DDL_TIME); it must outlive the catalogue.
    Catalog(SqliteDatabase& db, const std::string& now) : db_(db), now_(now) {}

    // Creates the catalogue tables in a new database file.
    static void createSchema(SqliteDatabase& db);
    // True when the file's catalogue carries this engine's format mark.
    static bool hasSchema(SqliteDatabase& db);

    // At the start of every statement, inside its transaction: drops the cache when any
    // connection has changed the catalogue since it was filled.
    void refresh();
    // After DDL: marks the catalogue changed for every connection. The session's own layouts
    // stay cached when its writes kept them as they would be read back.
    void markChanged();
    // At the end of every statement that may have written the catalogue: stores the numbers
    // it drew (object ids, SYS_C names, the catalogue's version), in its transaction.
    void storeCounters();
    // When table layouts may have changed in ways the cache did not follow.
    void forget();
    // After a failed statement or a rollback: the cache and the counters may hold rolled-back
    // state, and so may the names when the statement read or changed them (only definitions
    // change them, and each commits, so a rollback takes back no name).
    void discard();

    // Reading. Tables are shared snapshots that stay valid after later changes.
    std::shared_ptr<const TableInfo> findTable(const std::string& owner, const std::string& name);
    std::optional<SequenceInfo> findSequence(const std::string& owner, const std::string& name);
    std::optional<IndexInfo> findIndex(const std::string& owner, const std::string& name);
    std::optional<ConstraintInfo> findConstraint(const std::string& owner, const std::string& name);
    std::optional<TriggerInfo> findTrigger(const std::string& owner, const std::string& name);
    // The foreign keys whose parent key is `owner`.`constraint`.
    std::vector<ConstraintInfo> referencingKeys(const std::string& owner,
                                                const std::string& constraint);
    // Tables, views and sequences share one namespace per schema.
    bool objectNameUsed(const std::string& owner, const std::string& name);
    // Constraints and indexes have a namespace each.
    struct KeyNamesUsed {
        bool constraint = false;
        bool index = false;
    };
    KeyNamesUsed keyNamesUsed(const std::string& owner, const std::string& name);
    bool userExists(const std::string& user);
    std::optional<std::string> passwordHash(const std::string& user);
    // The hash unknown user names are checked against, when the database has one yet.
    std::optional<std::string> decoyPasswordHash();
    // The Oracle name (SCHEMA.NAME) an SQLite unique index reports in ORA-00001.
    std::optional<std::string> uniqueKeyName(const std::string& physicalIndex);
    // The triggers that insert a value from `owner`.`sequence`.
    std::vector<TriggerInfo> triggersUsingSequence(const std::string& owner,
                                                   const std::string& sequence);

    // Names and numbers.
    // SYS_Cnnnnnn, free in `owner` and not among the names `pending` in the same statement.
    std::string nextSystemName(const std::string& owner,
                               const std::vector<std::string>& pending = {});
    // An SQLite table or index name that is free, also of the names handed out before in the
    // same statement, whose objects may not be created yet.
    std::string uniquePhysicalName(const std::string& candidate);
    // The SQLite column for a new column `name` next to `existing`.
    static std::string physicalColumnName(const std::vector<ColumnInfo>& existing,
                                          const std::string& name);

    // Writing; each call is one part of the running statement's transaction. Adding a table,
    // a constraint or an index also brings the cached layout of its table up to date, as it
    // would be read back, so that a statement building a table need not read it again.
    void addUser(const std::string& user, const std::string& passwordHash);
    // Keeps a decoy stored before (by another process) rather than replacing it.
    void storeDecoyPasswordHash(const std::string& hash);
    void addTable(const TableInfo& table, const std::string& tablespace,
                  std::optional<std::int64_t> initialExtent, std::optional<std::int64_t> maxExtents,
                  bool logging);
    void removeTable(const std::string& owner, const std::string& name);
    // The table's first row has been stored (USER_TABLES.SEGMENT_CREATED).
    void markSegmentCreated(const std::string& owner, const std::string& name);
    // The dictionary follows: columns, constraints (also those referencing it), indexes and
    // triggers name the table by its new name; the SQLite table keeps its physical name.
    void renameTable(const std::string& owner, const std::string& from, const std::string& to);
    void addColumn(const std::string& owner, const std::string& table, const ColumnInfo& column);
    void removeColumn(const std::string& owner, const std::string& table,
                      const std::string& column);
    void renumberColumns(const std::string& owner, const std::string& table);
    void updateColumn(const std::string& owner, const std::string& table, const ColumnInfo& column);
    void renameColumn(const std::string& owner, const std::string& table, const std::string& from,
                      const std::string& to, const std::string& physical);
    void addConstraint(const ConstraintInfo& constraint);
    void removeConstraint(const std::string& owner, const std::string& name);
    // Its STATUS and VALIDATED, and the index of a key.
    void setConstraintState(const ConstraintInfo& constraint);
    // A check condition's text, as a renamed column leaves it.
    void setSearchCondition(const std::string& owner, const std::string& name,
                            const std::string& condition);
    void addIndex(const IndexInfo& index);
    void removeIndex(const std::string& owner, const std::string& name);
    void addUniqueKey(const std::string& physicalIndex, const std::string& reportName);
    void removeUniqueKey(const std::string& physicalIndex);
    void addSequence(const SequenceInfo& sequence);
    void removeSequence(const std::string& owner, const std::string& name);
    void storeSequenceState(const SequenceInfo& sequence);
    // ALTER SEQUENCE: its whole definition and numbers.
    void replaceSequence(const SequenceInfo& sequence);
    void addTrigger(const TriggerInfo& trigger);
    void removeTrigger(const std::string& owner, const std::string& name);
    void setTriggerValid(const std::string& owner, const std::string& name, bool valid);
    void setErrors(const std::string& owner, const std::string& name, const std::string& type,
                   const std::vector<std::string>& errors);

    // Views.cpp. An object as (owner, name).
    using ObjectKey = std::pair<std::string, std::string>;
    std::optional<ViewInfo> findView(const std::string& owner, const std::string& name);
    // Creates the view, or replaces the one of that name, with the objects its query reads.
    void storeView(const ViewInfo& view, const std::vector<ObjectKey>& dependencies);
    void removeView(const std::string& owner, const std::string& name);
    void setViewValid(const std::string& owner, const std::string& name, bool valid);
    // The types the view's columns now take from its query, as the dictionary lists them.
    void storeViewColumnTypes(const ViewInfo& view);
    // The views whose queries name `owner`.`name`, and the objects a view's query names.
    std::vector<ObjectKey> viewsReading(const std::string& owner, const std::string& name);
    std::vector<ObjectKey> objectsReadBy(const std::string& owner, const std::string& view);

private:
    void storeViewConstraint(const ViewInfo& view);
    std::shared_ptr<const TableInfo> loadTable(const std::string& owner, const std::string& name);
    void loadConstraints(TableInfo& table);
    void loadIndexes(TableInfo& table);
    void loadTriggers(TableInfo& table);
    ConstraintInfo readConstraint(const SqliteStatement& row);
    void addConstraintRows(const ConstraintInfo& constraint);
    void readConstraintColumns(ConstraintInfo& constraint);
    // The catalogue's counters as stored, plus what the running statement drew of them: held
    // here and stored once at its end, as each statement SQLite must prepare again after a
    // schema change costs about as much as the change itself.
    struct Counters {
        std::int64_t catalogVersion = 0;
        std::int64_t systemName = 0;
        std::int64_t objectId = 0;
        bool operator==(const Counters&) const = default;
    };
    Counters readCounters();
    Counters& counters();
    std::int64_t nextCounter(std::int64_t Counters::*counter);
    // Replaces the cached layout of `owner`.`name`, when there is one, by `change` of a copy.
    void updateCached(const std::string& owner, const std::string& name,
                      const std::function<void(TableInfo&)>& change);
    void insertColumnRow(const std::string& owner, const std::string& table,
                         const ColumnInfo& column);
    // A write that changes a table's layout without bringing its cached copy up to date.
    void layoutsChanged() { layoutsStale_ = true; }
    // SchemaNames.cpp: the names of one schema, and a name its writes add or remove.
    struct SchemaNames {
        std::set<std::string> objects; // tables, views and sequences
        std::set<std::string> constraints;
        std::set<std::string> indexes;
        // The objects a view's query names, and perhaps some it named before.
        std::set<std::string> readByViews;
    };
    SchemaNames& namesOf(const std::string& owner);
    void noteName(std::set<std::string> SchemaNames::*kind, const std::string& owner,
                  const std::string& name, bool used);

    SqliteDatabase& db_;
    const std::string& now_;
    std::optional<std::int64_t> cachedVersion_;
    // Read again whenever another connection may have changed them and after a rollback.
    std::optional<Counters> counters_;
    // The values last read or stored, to write only what the statement changed.
    Counters storedCounters_;
    // SQLite's data version when cachedVersion_ was last read.
    std::int64_t cachedDataVersion_ = 0;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const TableInfo>> tables_;
    std::vector<std::string> physicalNamesGiven_;
    // The schemas whose names have been read, true for catalogue version namesVersion_; a
    // failed statement drops them only when it read or changed them, or counted a change.
    std::map<std::string, SchemaNames> names_;
    std::optional<std::int64_t> namesVersion_;
    bool namesTouched_ = false;
    bool layoutsStale_ = false;
};

} // namespace dbupdate::embedded
