// The catalogue of triggers, with their compilation errors; trigger rows are read here only.
#include "Catalog.h"

#include <string>

namespace dbupdate::embedded {

namespace {

constexpr const char* triggerColumns =
    "SELECT owner, trigger_name, table_owner, table_name, sequence_owner, sequence_name, "
    "column_name, status, description, trigger_body, triggering_event FROM ora_triggers ";

TriggerInfo readTrigger(SqliteStatement& row) {
    return TriggerInfo{
        row.columnText(0), row.columnText(1), row.columnText(2), row.columnText(3),
        row.columnText(4), row.columnText(5), row.columnText(6), row.columnText(7) == "VALID",
        row.columnText(8), row.columnText(9), row.columnText(10)};
}

} // namespace

void Catalog::loadTriggers(TableInfo& table) {
    auto& rows = db_.prepare(std::string(triggerColumns) +
                             "WHERE table_owner = ?1 AND table_name = ?2 ORDER BY rowid");
    StatementReset reset(rows);
    rows.bind(1, table.owner).bind(2, table.name);
    while (rows.step())
        table.triggers.push_back(readTrigger(rows));
}

std::optional<TriggerInfo> Catalog::findTrigger(const std::string& owner, const std::string& name) {
    auto& row = db_.prepare(std::string(triggerColumns) + "WHERE owner = ?1 AND trigger_name = ?2");
    StatementReset reset(row);
    row.bind(1, owner).bind(2, name);
    if (!row.step())
        return std::nullopt;
    return readTrigger(row);
}

std::vector<TriggerInfo> Catalog::triggersUsingSequence(const std::string& owner,
                                                        const std::string& sequence) {
    auto& rows = db_.prepare(std::string(triggerColumns) +
                             "WHERE sequence_owner = ?1 AND sequence_name = ?2");
    StatementReset reset(rows);
    rows.bind(1, owner).bind(2, sequence);
    std::vector<TriggerInfo> triggers;
    while (rows.step())
        triggers.push_back(readTrigger(rows));
    return triggers;
}

void Catalog::addTrigger(const TriggerInfo& trigger) {
    auto& insert = db_.prepare("INSERT INTO ora_triggers VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                               "?9, ?10, ?11, ?12, ?13)");
    StatementReset reset(insert);
    insert.bind(1, trigger.owner)
        .bind(2, trigger.name)
        .bind(3, trigger.tableOwner)
        .bind(4, trigger.table)
        .bind(5, trigger.description)
        .bind(6, trigger.body)
        .bind(7, trigger.sequenceOwner)
        .bind(8, trigger.sequenceName)
        .bind(9, trigger.column)
        .bind(10, std::string_view{trigger.valid ? "VALID" : "INVALID"})
        .bind(11, nextCounter("object_id"))
        .bind(12, now_)
        .bind(13, trigger.event)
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
