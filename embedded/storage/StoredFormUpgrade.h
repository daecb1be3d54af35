// Brings the numbers of a database file made before the exact NUMBER form into that form.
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
