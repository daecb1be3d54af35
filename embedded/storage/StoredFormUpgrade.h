// Brings a database file made by an earlier version of the engine into the current stored form.
#pragma once

#include "SqliteDatabase.h"

namespace dbupdate::embedded {

class StoredFormUpgrade {
public:
    // Marks a new database as holding the current form.
    static void markCurrent(SqliteDatabase& db);
    // Converts an older file once, in one transaction; does nothing for a current one.
    static void apply(SqliteDatabase& db);
};

} // namespace dbupdate::embedded
