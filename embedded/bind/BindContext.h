// What every binder works with: the catalogue, the session, and what the statement names.
#pragma once

#include "embedded/catalog/Catalog.h"
#include "embedded/catalog/DictionaryViews.h"
#include "embedded/functions/SessionState.h"
#include "embedded/parse/SyntaxTree.h"

#include <set>
#include <string>

namespace dbupdate::embedded {

struct BindContext {
    Catalog& catalog;
    SessionState& state;
    // The sequences the statement's expressions name, for the executor to load before it runs.
    std::set<SessionState::SequenceKey> namedSequences = {};
    // The registry's rows the statement's V$ views show, through other views too, for the
    // session to copy before it runs.
    std::set<SessionRows> sessionRowsRead = {};

    // The schema a name belongs to: its own, or the session's.
    std::string owner(const ObjectName& name) const {
        return name.schema ? name.schema->name : state.user;
    }
};

} // namespace dbupdate::embedded
