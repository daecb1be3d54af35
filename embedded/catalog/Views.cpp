// The catalogue of views: their query texts, column names, the objects they read, and status.
#include "Catalog.h"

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
    auto row = db_.query("SELECT text, status FROM ora_views WHERE owner = ?1 AND view_name = ?2",
                         owner, name);
    if (!row.step())
        return std::nullopt;
    ViewInfo view;
    view.owner = owner;
    view.name = name;
    view.text = row->columnText(0);
    view.valid = row->columnText(1) == "VALID";
    auto columns = db_.query("SELECT column_name, query_heading FROM ora_view_columns WHERE "
                             "owner = ?1 AND view_name = ?2 ORDER BY column_id",
                             owner, name);
    while (columns.step())
        view.columns.push_back(ViewColumn{columns->columnText(0), columns->columnText(1)});
    return view;
}

void Catalog::storeView(const ViewInfo& view, const std::vector<ObjectKey>& dependencies) {
    // A replaced view keeps its object number and creation time.
    db_.run("UPDATE ora_views SET text = ?3, status = ?4, last_ddl_time = ?5 "
            "WHERE owner = ?1 AND view_name = ?2",
            view.owner, view.name, view.text, statusText(view.valid), now_);
    if (db_.changes() == 0)
        db_.run("INSERT INTO ora_views(owner, view_name, text, status, object_id, created, "
                "last_ddl_time) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                view.owner, view.name, view.text, statusText(view.valid), nextCounter("object_id"),
                now_);
    db_.run("DELETE FROM ora_view_columns WHERE owner = ?1 AND view_name = ?2", view.owner,
            view.name);
    db_.run("DELETE FROM ora_view_dependencies WHERE owner = ?1 AND view_name = ?2", view.owner,
            view.name);
    for (std::size_t i = 0; i < view.columns.size(); ++i)
        db_.run("INSERT INTO ora_view_columns VALUES(?1, ?2, ?3, ?4, ?5)", view.owner, view.name,
                static_cast<std::int64_t>(i + 1), view.columns[i].name,
                view.columns[i].queryHeading);
    for (const auto& [owner, name] : dependencies)
        db_.run("INSERT OR IGNORE INTO ora_view_dependencies VALUES(?1, ?2, ?3, ?4)", view.owner,
                view.name, owner, name);
}

void Catalog::removeView(const std::string& owner, const std::string& name) {
    for (const char* sql :
         {"DELETE FROM ora_views WHERE owner = ?1 AND view_name = ?2",
          "DELETE FROM ora_view_columns WHERE owner = ?1 AND view_name = ?2",
          "DELETE FROM ora_view_dependencies WHERE owner = ?1 AND view_name = ?2"})
        db_.run(sql, owner, name);
}

void Catalog::setViewValid(const std::string& owner, const std::string& name, bool valid) {
    db_.run("UPDATE ora_views SET status = ?3 WHERE owner = ?1 AND view_name = ?2", owner, name,
            statusText(valid));
}

std::vector<Catalog::ObjectKey> Catalog::viewsReading(const std::string& owner,
                                                      const std::string& name) {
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
