// What every executor works with: the binder's context and the connection it writes through.
#pragma once

#include "embedded/bind/BindContext.h"
#include "embedded/bind/Binding.h"
#include "embedded/storage/SqliteDatabase.h"

#include <vector>

namespace dbupdate::embedded {

struct ExecutionContext : BindContext {
    SqliteDatabase& db;

    ExecutionContext(SqliteDatabase& connection, Catalog& catalog, SessionState& state)
        : BindContext{catalog, state}, db(connection) {}
};

// Loads into the session the sequences bound so far, so that the statement's NEXTVAL and
// CURRVAL find them when it runs. ORA-02289 when one is gone.
void loadNamedSequences(ExecutionContext& context);

} // namespace dbupdate::embedded
