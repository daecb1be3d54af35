// What every executor works with: the connection, the catalogue and the session.
#pragma once

#include "embedded/catalog/Catalog.h"
#include "embedded/functions/SessionState.h"
#include "embedded/parse/SyntaxTree.h"
#include "embedded/storage/SqliteDatabase.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace dbupdate::embedded {

struct ExecutionContext {
    SqliteDatabase& db;
    Catalog& catalog;
    SessionState& state;

    // The schema a name belongs to: its own, or the session's.
    std::string owner(const ObjectName& name) const {
        return name.schema ? name.schema->name : state.user;
    }
};

// A literal passed to SQLite as a parameter, so that statements differing only in literals
// share one prepared statement.
using Binding = std::variant<std::monostate, std::int64_t, double, std::string>;

inline void bindAll(SqliteStatement& statement, const std::vector<Binding>& bindings) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const Binding& binding = bindings[i];
        if (const auto* integer = std::get_if<std::int64_t>(&binding))
            statement.bind(index, *integer);
        else if (const auto* text = std::get_if<std::string>(&binding))
            statement.bind(index, std::string_view{*text});
        else if (const auto* real = std::get_if<double>(&binding))
            statement.bindReal(index, *real);
        else
            statement.bindNull(index);
    }
}

} // namespace dbupdate::embedded
