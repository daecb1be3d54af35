// The catalogue of views: their query texts, column names, the objects they read, and status.
#include "Catalog.h"

namespace dbupdate::embedded {

namespace {

void runWith(SqliteDatabase& db, const char* sql, const std::string& owner,
             const std::string& name) {
    auto& statement = db.prepare(sql);
    StatementReset reset(statement);
    statement.bind(1, owner).bind(2, name).run();
}

} // namespace

std::optional<ViewInfo> Catalog::findView(const std::string& owner, const std::string& name) {
    auto& row =
        db_.prepare("SELECT text, status FROM ora_views WHERE owner = ?1 AND view_name = ?2");
    StatementReset reset(row);
    row.bind(1, owner).bind(2, name);
    if (!row.step())
        return std::nullopt;
    ViewInfo view;
    view.owner = owner;
    view.name = name;
    view.text = row.columnText(0);
    view.valid = row.columnText(1) == "VALID";
    auto& columns = db_.prepare("SELECT column_name, query_heading FROM ora_view_columns WHERE "
                                "owner = ?1 AND view_name = ?2 ORDER BY column_id");
    StatementReset columnsReset(columns);
    columns.bind(1, owner).bind(2, name);
    while (columns.step())
        view.columns.push_back(ViewColumn{columns.columnText(0), columns.columnText(1)});
    return view;
}

void Catalog::storeView(const ViewInfo& view, const std::vector<ObjectKey>& dependencies) {
    // A replaced view keeps its object number and creation time.
    auto& update = db_.prepare("UPDATE ora_views SET text = ?3, status = ?4, last_ddl_time = ?5 "
                               "WHERE owner = ?1 AND view_name = ?2");
    {
        StatementReset reset(update);
        update.bind(1, view.owner)
            .bind(2, view.name)
            .bind(3, view.text)
            .bind(4, std::string_view{view.valid ? "VALID" : "INVALID"})
            .bind(5, now_)
            .run();
    }
    if (db_.changes() == 0) {
        auto& insert = db_.prepare("INSERT INTO ora_views(owner, view_name, text, status, "
                                   "object_id, created, last_ddl_time) "
                                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)");
        StatementReset reset(insert);
        insert.bind(1, view.owner)
            .bind(2, view.name)
            .bind(3, view.text)
            .bind(4, std::string_view{view.valid ? "VALID" : "INVALID"})
            .bind(5, nextCounter("object_id"))
            .bind(6, now_)
            .run();
    }
    runWith(db_, "DELETE FROM ora_view_columns WHERE owner = ?1 AND view_name = ?2", view.owner,
            view.name);
    runWith(db_, "DELETE FROM ora_view_dependencies WHERE owner = ?1 AND view_name = ?2",
            view.owner, view.name);
    auto& column = db_.prepare("INSERT INTO ora_view_columns VALUES(?1, ?2, ?3, ?4, ?5)");
    for (std::size_t i = 0; i < view.columns.size(); ++i) {
        StatementReset reset(column);
        column.bind(1, view.owner)
            .bind(2, view.name)
            .bind(3, static_cast<std::int64_t>(i + 1))
            .bind(4, view.columns[i].name)
            .bind(5, view.columns[i].queryHeading)
            .run();
    }
    auto& dependency =
        db_.prepare("INSERT OR IGNORE INTO ora_view_dependencies VALUES(?1, ?2, ?3, ?4)");
    for (const auto& [owner, name] : dependencies) {
        StatementReset reset(dependency);
        dependency.bind(1, view.owner).bind(2, view.name).bind(3, owner).bind(4, name).run();
    }
}

void Catalog::removeView(const std::string& owner, const std::string& name) {
    for (const char* sql :
         {"DELETE FROM ora_views WHERE owner = ?1 AND view_name = ?2",
          "DELETE FROM ora_view_columns WHERE owner = ?1 AND view_name = ?2",
          "DELETE FROM ora_view_dependencies WHERE owner = ?1 AND view_name = ?2"})
        runWith(db_, sql, owner, name);
}

void Catalog::setViewValid(const std::string& owner, const std::string& name, bool valid) {
    auto& update =
        db_.prepare("UPDATE ora_views SET status = ?3 WHERE owner = ?1 AND view_name = ?2");
    StatementReset reset(update);
    update.bind(1, owner)
        .bind(2, name)
        .bind(3, std::string_view{valid ? "VALID" : "INVALID"})
        .run();
}

std::vector<Catalog::ObjectKey> Catalog::viewsReading(const std::string& owner,
                                                      const std::string& name) {
    auto& rows = db_.prepare("SELECT owner, view_name FROM ora_view_dependencies WHERE "
                             "referenced_owner = ?1 AND referenced_name = ?2");
    StatementReset reset(rows);
    rows.bind(1, owner).bind(2, name);
    std::vector<ObjectKey> views;
    while (rows.step())
        views.emplace_back(rows.columnText(0), rows.columnText(1));
    return views;
}

std::vector<Catalog::ObjectKey> Catalog::objectsReadBy(const std::string& owner,
                                                       const std::string& view) {
    auto& rows = db_.prepare("SELECT referenced_owner, referenced_name FROM "
                             "ora_view_dependencies WHERE owner = ?1 AND view_name = ?2");
    StatementReset reset(rows);
    rows.bind(1, owner).bind(2, view);
    std::vector<ObjectKey> objects;
    while (rows.step())
        objects.emplace_back(rows.columnText(0), rows.columnText(1));
    return objects;
}

} // namespace dbupdate::embedded
