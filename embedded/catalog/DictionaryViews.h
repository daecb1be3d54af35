// The Oracle dictionary views (USER_*, ALL_*, DUAL, V$SESSION…): the queries that define them.
#pragma once

#include "embedded/types/ColumnType.h"

#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

// The session registry's rows a V$ view shows: a statement that reads the view has them copied
// into its temp table first.
enum class SessionRows { Sessions, LongOperations, LockedObjects };

struct DictionaryView {
    std::string name;                 // USER_TABLES
    std::vector<std::string> columns; // in Oracle's order
    std::vector<bool> numeric;        // per column: holds numbers
    // Per column, the type Oracle declares for it where the engine holds it (numbers, names);
    // nullopt for the rest, which read as text.
    std::vector<std::optional<ColumnType>> types;
    // The SQLite SELECT that gives its rows to `user`. A USER_ view names the user as a
    // constant, so that SQLite searches the catalogue's keys, which lead with the owner.
    std::string queryFor(const std::string& user) const;

    std::string query;       // a USER_ view's ends in its owner comparison, "… = "
    bool ofOneOwner = false; // USER_: the rows whose owner is the user
    // A V$ view's: the registry's rows it shows.
    std::optional<SessionRows> sessionRows = std::nullopt;
};

class DictionaryViews {
public:
    // The views live in no schema: a statement reads each one it names as a derived table of
    // its query, so that SQLite, which re-reads its whole schema after every ALTER TABLE, never
    // has them to re-read. Only the V$ views' temp tables, which a session fills from the
    // registry, are created once with the session.
    static std::string sessionTablesSql();
    // nullptr when `name` is no dictionary view.
    static const DictionaryView* find(const std::string& name);
};

} // namespace dbupdate::embedded
