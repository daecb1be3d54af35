// The connected schema as the dictionary shows it, read with a fixed number of SELECT
// statements, and rebuilt in an empty schema so that a plan can run the upgrade there.
#pragma once

#include "Connection.h"
#include "SchemaSnapshot.h"

#include <string>
#include <vector>

namespace dbupdate::upgrade {

class SchemaCopy {
public:
    // The most statements read() sends, whatever the schema holds.
    static constexpr int maxQueries = SchemaSnapshot::maxQueries;

    // Reads the schema's tables, columns, keys, indexes, sequences and triggers, and the rows
    // of the reference tables and of the identity table. Sends SELECT statements only.
    static SchemaCopy read(Connection& database);
    static SchemaCopy of(const SchemaSnapshot& snapshot);

    // The connected user: the copy must be rebuilt in a schema of this name, so that the
    // probes that compare owners or name columns read what they read on the database.
    const std::string& user() const { return user_; }

    // Rebuilds the schema in `target`, an empty schema named user(). What the engine
    // behind `target` refuses to hold is left out (see the README); everything else fails
    // with the DatabaseError of the statement. Returns whether the copy holds every object
    // and type exactly as read, with nothing left out or stood in for.
    bool rebuildIn(Connection& target) const;

private:
    struct Statement {
        std::string sql;
        std::string fallback;  // sent instead when the engine refuses `sql`
        bool optional = false; // a refusal leaves the object out instead of failing
    };

    void add(std::string sql, std::string fallback = {}, bool optional = false);

    std::string user_;
    std::vector<Statement> statements_;
    bool standInTypes_ = false;
};

} // namespace dbupdate::upgrade
