// The catalogue of views: their query texts, column names, the objects they read, and status.
#include "Catalog.h"
#include "DictionaryColumnType.h"

namespace dbupdate::embedded {

namespace {

const char* statusText(bool valid) {
    return valid ? "VALID" : "INVALID";
}

// The (owner, name) pairs of the dependency rows `sql` selects for one object.
std::vector<Catalog::ObjectKey> dependencyKeys(SqliteDatabase& db, const std::string& sql,
                                               const std::string& owner, const std::string& name) {
    auto rows = db.query(sql, owner, name);
    std::vector<Catalog::ObjectKey> keys;
    while (rows.step())
        keys.emplace_back(rows->columnText(0), rows->columnText(1));
    return keys;
}

} // namespace

std::optional<ViewInfo> Catalog::findView(const std::string& owner, const std::string& name) {
    auto row =
        db_.query("SELECT v.text, v.status, v.read_only, k.constraint_name, k.generated "
                  "FROM ora_views v LEFT JOIN ora_constraints k ON k.owner = v.owner AND "
                  "k.table_name = v.view_name AND k.constraint_type IN ('V', 'O') WHERE v.owner = "
                  "?1 AND v.view_name = ?2",
                  owner, name);
    if (!row.step())
        return std::nullopt;
    ViewInfo view;
    view.owner = owner;
    view.name = name;
    view.text = row->columnText(0);
    view.valid = row->columnText(1) == "VALID";
    view.readOnly = row->columnOptionalText(2) == "Y";
    view.optionConstraint = row->columnOptionalText(3).value_or("");
    view.optionConstraintGenerated = row->columnOptionalText(4) == "GENERATED NAME";
    auto columns = db_.query("SELECT column_name, query_heading, data_type, data_length, "
                             "data_precision, data_scale, char_length, char_used, nullable FROM "
                             "ora_view_columns WHERE owner = ?1 AND view_name = ?2 ORDER BY "
                             "column_id",
                             owner, name);
    while (columns.step()) {
        ViewColumn column;
        column.name = columns->columnText(0);
        column.queryHeading = columns->columnText(1);
        // A datatype without a length is a text or raw expression's, whose length is unknown.
        const auto dataType = columns->columnOptionalText(2);
        if (dataType && columns->columnOptionalInt(3))
            column.type = dictionaryColumnType(*columns, 2);
        else if (dataType)
            column.expressionType = *dataType;
        column.nullable = columns->columnOptionalText(8) != "N";
        view.columns.push_back(std::move(column));
    }
    return view;
}

void Catalog::storeView(const ViewInfo& view, const std::vector<ObjectKey>& dependencies) {
    // A replaced view keeps its object number and creation time.
    const char* readOnly = view.readOnly ? "Y" : "N";
    db_.run("UPDATE ora_views SET text = ?3, status = ?4, last_ddl_time = ?5, read_only = ?6 "
            "WHERE owner = ?1 AND view_name = ?2",
            view.owner, view.name, view.text, statusText(view.valid), now_, readOnly);
    if (db_.changes() == 0)
        db_.run("INSERT INTO ora_views(owner, view_name, text, status, object_id, created, "
                "last_ddl_time, read_only) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)",
                view.owner, view.name, view.text, statusText(view.valid),
                nextCounter(&Counters::objectId), now_, readOnly);
    noteName(&SchemaNames::objects, view.owner, view.name, true);
    db_.run("DELETE FROM ora_view_columns WHERE owner = ?1 AND view_name = ?2", view.owner,
            view.name);
    db_.run("DELETE FROM ora_view_dependencies WHERE owner = ?1 AND view_name = ?2", view.owner,
            view.name);
    storeViewConstraint(view);
    for (std::size_t i = 0; i < view.columns.size(); ++i)
        db_.run("INSERT INTO ora_view_columns(owner, view_name, column_id, column_name, "
                "query_heading) VALUES(?1, ?2, ?3, ?4, ?5)",
                view.owner, view.name, static_cast<std::int64_t>(i + 1), view.columns[i].name,
                view.columns[i].queryHeading);
    // A view created INVALID lists its columns once its query compiles.
    if (view.valid)
        storeViewColumnTypes(view);
    for (const auto& [owner, name] : dependencies) {
        db_.run("INSERT OR IGNORE INTO ora_view_dependencies VALUES(?1, ?2, ?3, ?4)", view.owner,
                view.name, owner, name);
        noteName(&SchemaNames::readByViews, owner, name, true);
    }
}

// A view's constraint is listed with the tables' constraints, under the view's name; the
// engine keeps nothing but its name, as the view's rows are checked from its query.
void Catalog::storeViewConstraint(const ViewInfo& view) {
    db_.run("DELETE FROM ora_constraints WHERE owner = ?1 AND table_name = ?2 AND "
            "constraint_type IN ('V', 'O')",
            view.owner, view.name);
    // The name of a constraint it replaces is not at hand: the schema's names are read again.
    if (db_.changes() > 0)
        names_.erase(view.owner);
    if (view.optionConstraint.empty())
        return;
    noteName(&SchemaNames::constraints, view.owner, view.optionConstraint, true);
    db_.run("INSERT INTO ora_constraints(owner, constraint_name, constraint_type, table_name, "
            "index_created, generated, last_change, status, validated) VALUES(?1, ?2, ?3, ?4, 0, "
            "?5, ?6, 'ENABLED', 'NOT VALIDATED')",
            view.owner, view.optionConstraint, std::string(1, view.optionConstraintType()),
            view.name, view.optionConstraintGenerated ? "GENERATED NAME" : "USER NAME", now_);
}

void Catalog::storeViewColumnTypes(const ViewInfo& view) {
    for (std::size_t i = 0; i < view.columns.size(); ++i) {
        const ViewColumn& column = view.columns[i];
        const auto& type = column.type;
        db_.run(
            "UPDATE ora_view_columns SET data_type = ?4, data_length = ?5, data_precision = "
            "?6, data_scale = ?7, char_length = ?8, char_used = ?9, nullable = ?10 WHERE "
            "owner = ?1 AND view_name = ?2 AND column_id = ?3",
            view.owner, view.name, static_cast<std::int64_t>(i + 1),
            type                            ? std::optional<std::string>(type->dataType())
            : column.expressionType.empty() ? std::nullopt
                                            : std::optional<std::string>(column.expressionType),
            type ? std::optional<int>(type->dataLength()) : std::nullopt,
            type ? type->dataPrecision() : std::nullopt, type ? type->dataScale() : std::nullopt,
            type ? std::optional<int>(type->charLength()) : std::nullopt,
            type ? type->charUsed() : std::nullopt, std::string_view{column.nullable ? "Y" : "N"});
    }
}

void Catalog::removeView(const std::string& owner, const std::string& name) {
    for (const char* sql :
         {"DELETE FROM ora_views WHERE owner = ?1 AND view_name = ?2",
          "DELETE FROM ora_view_columns WHERE owner = ?1 AND view_name = ?2",
          "DELETE FROM ora_view_dependencies WHERE owner = ?1 AND view_name = ?2"})
        db_.run(sql, owner, name);
    noteName(&SchemaNames::objects, owner, name, false);
    db_.run("DELETE FROM ora_constraints WHERE owner = ?1 AND table_name = ?2 AND "
            "constraint_type IN ('V', 'O')",
            owner, name);
    // The name of its constraint is not at hand: the schema's names are read again.
    if (db_.changes() > 0)
        names_.erase(owner);
}

void Catalog::setViewValid(const std::string& owner, const std::string& name, bool valid) {
    db_.run("UPDATE ora_views SET status = ?3 WHERE owner = ?1 AND view_name = ?2", owner, name,
            statusText(valid));
}

std::vector<Catalog::ObjectKey> Catalog::viewsReading(const std::string& owner,
                                                      const std::string& name) {
    // Asked after the statement's schema changes, the read would be prepared once more.
    if (namesOf(owner).readByViews.count(name) == 0)
        return {};
    return dependencyKeys(db_,
                          "SELECT owner, view_name FROM ora_view_dependencies WHERE "
                          "referenced_owner = ?1 AND referenced_name = ?2",
                          owner, name);
}

std::vector<Catalog::ObjectKey> Catalog::objectsReadBy(const std::string& owner,
                                                       const std::string& view) {
    return dependencyKeys(db_,
                          "SELECT referenced_owner, referenced_name FROM ora_view_dependencies "
                          "WHERE owner = ?1 AND view_name = ?2",
                          owner, view);
}

} // namespace dbupdate::embedded
