// Brings a database file made by an earlier version of the engine into the current stored form.
#pragma once

#include "SqliteDatabase.h"

namespace dbupdate::embedded {

class StoredFormUpgrade {
public:
    // The catalogue tables of views, which files before them lack.
    static constexpr const char* viewCatalogSql = R"(
CREATE TABLE IF NOT EXISTS ora_views(owner TEXT, view_name TEXT, text TEXT, status TEXT,
    object_id INTEGER, created TEXT, last_ddl_time TEXT, read_only TEXT,
    PRIMARY KEY(owner, view_name));
CREATE TABLE IF NOT EXISTS ora_view_columns(owner TEXT, view_name TEXT, column_id INTEGER,
    column_name TEXT, query_heading TEXT, data_type TEXT, data_length INTEGER,
    data_precision INTEGER, data_scale INTEGER, char_length INTEGER, char_used TEXT,
    nullable TEXT, PRIMARY KEY(owner, view_name, column_id));
CREATE TABLE IF NOT EXISTS ora_view_dependencies(owner TEXT, view_name TEXT,
    referenced_owner TEXT, referenced_name TEXT,
    PRIMARY KEY(owner, view_name, referenced_owner, referenced_name));
CREATE INDEX IF NOT EXISTS ora_view_dependencies_referenced
    ON ora_view_dependencies(referenced_owner, referenced_name);
)";

    // Marks a new database as holding the current form.
    static void markCurrent(SqliteDatabase& db);
    // Converts an older file once, in one transaction; does nothing for a current one.
    static void apply(SqliteDatabase& db);
};

} // namespace dbupdate::embedded
