// The catalogue of sequences and their numbers.
#include "Catalog.h"

#include <string>

namespace dbupdate::embedded {

std::optional<SequenceInfo> Catalog::findSequence(const std::string& owner,
                                                  const std::string& name) {
    auto row = db_.query("SELECT next_value, last_number, increment_by, min_value, max_value, "
                         "cache_size, cycle_flag, order_flag FROM ora_sequences "
                         "WHERE owner = ?1 AND sequence_name = ?2",
                         owner, name);
    if (!row.step())
        return std::nullopt;
    SequenceInfo sequence;
    sequence.owner = owner;
    sequence.name = name;
    sequence.nextValue = row->columnInt(0);
    sequence.lastNumber = row->columnInt(1);
    sequence.incrementBy = row->columnInt(2);
    sequence.minValue = row->columnInt(3);
    sequence.maxValue = row->columnOptionalInt(4);
    sequence.cache = row->columnInt(5);
    sequence.cycle = row->columnText(6) == "Y";
    sequence.order = row->columnText(7) == "Y";
    return sequence;
}

void Catalog::addSequence(const SequenceInfo& sequence) {
    const std::int64_t objectId = nextCounter(&Counters::objectId);
    db_.run("INSERT INTO ora_sequences VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
            sequence.owner, sequence.name, sequence.minValue, sequence.maxValue,
            sequence.incrementBy, sequence.cycle ? "Y" : "N", sequence.order ? "Y" : "N",
            sequence.cache, sequence.nextValue, sequence.lastNumber, objectId, now_);
    noteName(&SchemaNames::objects, sequence.owner, sequence.name, true);
}

void Catalog::removeSequence(const std::string& owner, const std::string& name) {
    db_.run("DELETE FROM ora_sequences WHERE owner = ?1 AND sequence_name = ?2", owner, name);
    noteName(&SchemaNames::objects, owner, name, false);
}

void Catalog::storeSequenceState(const SequenceInfo& sequence) {
    db_.run("UPDATE ora_sequences SET next_value = ?3, last_number = ?4 "
            "WHERE owner = ?1 AND sequence_name = ?2",
            sequence.owner, sequence.name, sequence.nextValue, sequence.lastNumber);
}

void Catalog::replaceSequence(const SequenceInfo& sequence) {
    db_.run("UPDATE ora_sequences SET min_value = ?3, max_value = ?4, increment_by = ?5, "
            "cycle_flag = ?6, order_flag = ?7, cache_size = ?8, next_value = ?9, "
            "last_number = ?10 WHERE owner = ?1 AND sequence_name = ?2",
            sequence.owner, sequence.name, sequence.minValue, sequence.maxValue,
            sequence.incrementBy, sequence.cycle ? "Y" : "N", sequence.order ? "Y" : "N",
            sequence.cache, sequence.nextValue, sequence.lastNumber);
}

} // namespace dbupdate::embedded
