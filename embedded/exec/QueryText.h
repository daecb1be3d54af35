// The SQLite text of a bound query: its blocks, the set operators that combine them and the
// order of the whole.
#pragma once

#include "embedded/bind/BoundQuery.h"

#include <string>

namespace dbupdate::embedded {

// With `aliasColumns`, the result columns are named c1, c2, … for an enclosing statement.
std::string queryText(const BoundQuery& query, bool aliasColumns);

} // namespace dbupdate::embedded
