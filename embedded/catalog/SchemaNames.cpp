// The names each schema uses, held in memory so that a DDL checks its names without
// catalogue statements, which SQLite would re-prepare after every schema change.
#include "Catalog.h"

namespace dbupdate::embedded {

Catalog::SchemaNames& Catalog::namesOf(const std::string& owner) {
    if (auto found = names_.find(owner); found != names_.end())
        return found->second;
    // Read inside the statement, they may hold its writes.
    namesTouched_ = true;
    SchemaNames names;
    auto rows = db_.query("SELECT 0, table_name FROM ora_tables WHERE owner = ?1 UNION ALL "
                          "SELECT 0, sequence_name FROM ora_sequences WHERE owner = ?1 UNION ALL "
                          "SELECT 0, view_name FROM ora_views WHERE owner = ?1 UNION ALL "
                          "SELECT 1, constraint_name FROM ora_constraints WHERE owner = ?1 "
                          "UNION ALL SELECT 2, index_name FROM ora_indexes WHERE owner = ?1 "
                          "UNION ALL SELECT 3, referenced_name FROM ora_view_dependencies WHERE "
                          "referenced_owner = ?1",
                          owner);
    while (rows.step()) {
        std::set<std::string> SchemaNames::*kinds[] = {
            &SchemaNames::objects, &SchemaNames::constraints, &SchemaNames::indexes,
            &SchemaNames::readByViews};
        (names.*kinds[rows->columnInt(0)]).insert(rows->columnText(1));
    }
    return names_.emplace(owner, std::move(names)).first->second;
}

void Catalog::noteName(std::set<std::string> SchemaNames::*kind, const std::string& owner,
                       const std::string& name, bool used) {
    // A schema not read yet reads the catalogue, this write included, when it is first asked.
    const auto found = names_.find(owner);
    if (found == names_.end())
        return;
    namesTouched_ = true;
    if (used)
        (found->second.*kind).insert(name);
    else
        (found->second.*kind).erase(name);
}

bool Catalog::objectNameUsed(const std::string& owner, const std::string& name) {
    return namesOf(owner).objects.count(name) != 0;
}

Catalog::KeyNamesUsed Catalog::keyNamesUsed(const std::string& owner, const std::string& name) {
    const SchemaNames& names = namesOf(owner);
    return {names.constraints.count(name) != 0, names.indexes.count(name) != 0};
}

void Catalog::discard() {
    forget();
    if (namesTouched_)
        names_.clear();
    counters_.reset();
}

} // namespace dbupdate::embedded
