// The catalogue of triggers, with their compilation errors; trigger rows are read here only.
#include "Catalog.h"

#include <string>

namespace dbupdate::embedded {

namespace {

constexpr const char* triggerColumns =
    "SELECT owner, trigger_name, table_owner, table_name, sequence_owner, sequence_name, "
    "column_name, status, description, trigger_body, triggering_event FROM ora_triggers ";

TriggerInfo readTrigger(const SqliteStatement& row) {
    return TriggerInfo{
        row.columnText(0), row.columnText(1), row.columnText(2), row.columnText(3),
        row.columnText(4), row.columnText(5), row.columnText(6), row.columnText(7) == "VALID",
        row.columnText(8), row.columnText(9), row.columnText(10)};
}

} // namespace

void Catalog::loadTriggers(TableInfo& table) {
    auto rows = db_.query(std::string(triggerColumns) +
                              "WHERE table_owner = ?1 AND table_name = ?2 ORDER BY rowid",
                          table.owner, table.name);
    while (rows.step())
        table.triggers.push_back(readTrigger(*rows));
}

std::optional<TriggerInfo> Catalog::findTrigger(const std::string& owner, const std::string& name) {
    auto row = db_.query(std::string(triggerColumns) + "WHERE owner = ?1 AND trigger_name = ?2",
                         owner, name);
    if (!row.step())
        return std::nullopt;
    return readTrigger(*row);
}

std::vector<TriggerInfo> Catalog::triggersUsingSequence(const std::string& owner,
                                                        const std::string& sequence) {
    auto rows =
        db_.query(std::string(triggerColumns) + "WHERE sequence_owner = ?1 AND sequence_name = ?2",
                  owner, sequence);
    std::vector<TriggerInfo> triggers;
    while (rows.step())
        triggers.push_back(readTrigger(*rows));
    return triggers;
}

void Catalog::addTrigger(const TriggerInfo& trigger) {
    layoutsChanged();
    const std::int64_t objectId = nextCounter(&Counters::objectId);
    db_.run(
        "INSERT INTO ora_triggers VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
        trigger.owner, trigger.name, trigger.tableOwner, trigger.table, trigger.description,
        trigger.body, trigger.sequenceOwner, trigger.sequenceName, trigger.column,
        trigger.valid ? "VALID" : "INVALID", objectId, now_, trigger.event);
}

void Catalog::removeTrigger(const std::string& owner, const std::string& name) {
    layoutsChanged();
    for (const char* sql :
         {"DELETE FROM ora_errors WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER'",
          "DELETE FROM ora_triggers WHERE owner = ?1 AND trigger_name = ?2"}) {
        db_.run(sql, owner, name);
    }
}

void Catalog::setTriggerValid(const std::string& owner, const std::string& name, bool valid) {
    layoutsChanged();
    db_.run("UPDATE ora_triggers SET status = ?3 WHERE owner = ?1 AND trigger_name = ?2", owner,
            name, valid ? "VALID" : "INVALID");
}

void Catalog::setErrors(const std::string& owner, const std::string& name, const std::string& type,
                        const std::vector<std::string>& errors) {
    db_.run("DELETE FROM ora_errors WHERE owner = ?1 AND name = ?2 AND type = ?3", owner, name,
            type);
    for (std::size_t i = 0; i < errors.size(); ++i)
        db_.run("INSERT INTO ora_errors VALUES(?1, ?2, ?3, ?4, 1, 1, ?5, 'ERROR')", owner, name,
                type, i + 1, errors[i]);
}

} // namespace dbupdate::embedded
