// The catalogue of constraints and their columns.
#include "Catalog.h"

#include <algorithm>
#include <string>

namespace dbupdate::embedded {

ConstraintInfo Catalog::readConstraint(const SqliteStatement& row) {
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
    if (auto rule = row.columnOptionalText(12))
        constraint.deleteRule = *rule;
    constraint.enabled = row.columnText(13) == "ENABLED";
    constraint.validated = row.columnText(14) == "VALIDATED";
    return constraint;
}

void Catalog::readConstraintColumns(ConstraintInfo& constraint) {
    auto rows = db_.query("SELECT column_name, r_column_name FROM ora_cons_columns "
                          "WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position",
                          constraint.owner, constraint.name);
    while (rows.step()) {
        constraint.columns.push_back(rows->columnText(0));
        if (auto parent = rows->columnOptionalText(1))
            constraint.referencedColumns.push_back(*parent);
    }
}

constexpr const char* constraintColumns =
    "SELECT owner, constraint_name, constraint_type, table_name, search_condition, r_owner, "
    "r_constraint_name, r_table_name, index_name, index_created, generated, enforcer, "
    "delete_rule, status, validated FROM ora_constraints ";

void Catalog::loadConstraints(TableInfo& table) {
    {
        auto rows = db_.query(std::string(constraintColumns) +
                                  "WHERE owner = ?1 AND table_name = ?2 ORDER BY rowid",
                              table.owner, table.name);
        while (rows.step())
            table.constraints.push_back(readConstraint(*rows));
    }
    for (auto& constraint : table.constraints)
        readConstraintColumns(constraint);
}

std::optional<ConstraintInfo> Catalog::findConstraint(const std::string& owner,
                                                      const std::string& name) {
    std::optional<ConstraintInfo> constraint;
    {
        auto row =
            db_.query(std::string(constraintColumns) + "WHERE owner = ?1 AND constraint_name = ?2",
                      owner, name);
        if (!row.step())
            return std::nullopt;
        constraint = readConstraint(*row);
    }
    readConstraintColumns(*constraint);
    return constraint;
}

std::vector<ConstraintInfo> Catalog::referencingKeys(const std::string& owner,
                                                     const std::string& constraint) {
    std::vector<ConstraintInfo> keys;
    {
        auto rows = db_.query(std::string(constraintColumns) +
                                  "WHERE r_owner = ?1 AND r_constraint_name = ?2 ORDER BY rowid",
                              owner, constraint);
        while (rows.step())
            keys.push_back(readConstraint(*rows));
    }
    for (auto& key : keys)
        readConstraintColumns(key);
    return keys;
}

void Catalog::addConstraint(const ConstraintInfo& constraint) {
    addConstraintRows(constraint);
    // The fields stored for its type, as readConstraint gives them back.
    ConstraintInfo stored = constraint;
    const char type = constraint.type;
    if (type != 'C')
        stored.searchCondition.clear();
    if (type != 'R') {
        stored.referencedOwner.clear();
        stored.referencedConstraint.clear();
        stored.referencedTable.clear();
    }
    if (type != 'P' && type != 'U')
        stored.indexName.clear();
    if (stored.referencedColumns.size() > stored.columns.size())
        stored.referencedColumns.resize(stored.columns.size());
    updateCached(constraint.owner, constraint.table, [&](TableInfo& table) {
        if (type == 'P' || stored.isNotNull())
            for (auto& column : table.columns)
                if (std::find(stored.columns.begin(), stored.columns.end(), column.name) !=
                    stored.columns.end())
                    column.notNull = true;
        table.constraints.push_back(std::move(stored));
    });
}

void Catalog::addConstraintRows(const ConstraintInfo& constraint) {
    const bool references = constraint.type == 'R';
    db_.run("INSERT INTO ora_constraints VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
            "?13, ?14, ?15, ?16)",
            constraint.owner, constraint.name, std::string(1, constraint.type), constraint.table,
            valueIf(constraint.type == 'C', constraint.searchCondition),
            valueIf(references, constraint.referencedOwner),
            valueIf(references, constraint.referencedConstraint),
            valueIf(references, constraint.referencedTable),
            valueIf(constraint.type == 'P' || constraint.type == 'U', constraint.indexName),
            constraint.indexCreated ? 1 : 0, constraint.enforcer,
            constraint.generatedName ? "GENERATED NAME" : "USER NAME", now_,
            valueIf(references, constraint.deleteRule), constraint.enabled ? "ENABLED" : "DISABLED",
            constraint.validated ? "VALIDATED" : "NOT VALIDATED");
    noteName(&SchemaNames::constraints, constraint.owner, constraint.name, true);
    for (std::size_t i = 0; i < constraint.columns.size(); ++i) {
        std::optional<std::string> parentColumn;
        if (i < constraint.referencedColumns.size())
            parentColumn = constraint.referencedColumns[i];
        db_.run("INSERT INTO ora_cons_columns VALUES(?1, ?2, ?3, ?4, ?5, ?6)", constraint.owner,
                constraint.name, constraint.table, constraint.columns[i],
                valueIf(constraint.type != 'C', static_cast<std::int64_t>(i + 1)), parentColumn);
    }
}

void Catalog::removeConstraint(const std::string& owner, const std::string& name) {
    layoutsChanged();
    for (const char* sql :
         {"DELETE FROM ora_cons_columns WHERE owner = ?1 AND constraint_name = ?2",
          "DELETE FROM ora_constraints WHERE owner = ?1 AND constraint_name = ?2"}) {
        db_.run(sql, owner, name);
    }
    noteName(&SchemaNames::constraints, owner, name, false);
}

void Catalog::setConstraintState(const ConstraintInfo& constraint) {
    layoutsChanged();
    db_.run("UPDATE ora_constraints SET status = ?3, validated = ?4, last_change = ?5, "
            "index_name = ?6, index_created = ?7, enforcer = ?8 "
            "WHERE owner = ?1 AND constraint_name = ?2",
            constraint.owner, constraint.name, constraint.enabled ? "ENABLED" : "DISABLED",
            constraint.validated ? "VALIDATED" : "NOT VALIDATED", now_,
            valueIf(constraint.type == 'P' || constraint.type == 'U', constraint.indexName),
            static_cast<std::int64_t>(constraint.indexCreated ? 1 : 0), constraint.enforcer);
}

void Catalog::setSearchCondition(const std::string& owner, const std::string& name,
                                 const std::string& condition) {
    layoutsChanged();
    db_.run("UPDATE ora_constraints SET search_condition = ?3 WHERE owner = ?1 AND "
            "constraint_name = ?2",
            owner, name, condition);
}

} // namespace dbupdate::embedded
