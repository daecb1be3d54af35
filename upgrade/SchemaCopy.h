// The connected schema as the dictionary shows it, read with a fixed number of SELECT
// statements, and rebuilt in an empty schema so that a plan can run the upgrade there.
#pragma once

#include "Connection.h"
#include "SchemaSnapshot.h"

#include <set>
#include <string>
#include <vector>

namespace dbupdate::upgrade {

class SchemaCopy {
public:
    // The most statements read() sends, whatever the schema holds.
    static constexpr int maxQueries = SchemaSnapshot::maxQueries;

    // Reads the schema's tables, columns, constraints with their states, indexes, sequences,
    // triggers and views, and the rows of the reference tables and of the identity table.
    // Sends SELECT statements only.
    // With `namesInUse` (the upper-case words of every statement the run will send), the
    // copy leaves out the tables, indexes and sequences that the run can never see, so that
    // its cost follows the upgrade's objects rather than the schema's size.
    static SchemaCopy read(Connection& database, const std::set<std::string>* namesInUse = nullptr);
    static SchemaCopy of(const SchemaSnapshot& snapshot,
                         const std::set<std::string>* namesInUse = nullptr);

    // The connected user: the copy must be rebuilt in a schema of this name, so that the
    // probes that compare owners or name columns read what they read on the database.
    const std::string& user() const { return user_; }

    // Rebuilds the schema in `target`, an empty schema named user(). What the engine
    // behind `target` refuses to hold is left out (see the README); everything else fails
    // with the DatabaseError of the statement. Returns whether the copy holds every object
    // and type exactly as read, with nothing left out or stood in for.
    bool rebuildIn(Connection& target) const;

private:
    // What ORA-24344 (success with compilation error) answers to a statement means.
    enum class MadeInvalid {
        Refused,           // a refusal like any other
        Exactly,           // a FORCE view made invalid, as the schema holds it
        WithoutItsColumns, // the same, but the schema lists columns for it
    };
    struct Statement {
        std::string sql;
        std::string fallback;  // sent instead when the engine refuses `sql`
        bool optional = false; // a refusal leaves the object out instead of failing
        MadeInvalid madeInvalid = MadeInvalid::Refused;
    };

    void add(std::string sql, std::string fallback = {}, bool optional = false);
    void addViews(const SchemaSnapshot& snapshot);

    std::string user_;
    std::vector<Statement> statements_;
    bool standInTypes_ = false;
};

} // namespace dbupdate::upgrade
