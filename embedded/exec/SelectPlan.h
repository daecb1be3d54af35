// A query bound and written as SQLite SQL, shared by SELECT, INSERT … SELECT, CTAS and subqueries.
#pragma once

#include "ExecutionContext.h"
#include "embedded/bind/BoundQuery.h"
#include "embedded/bind/ExpressionBinder.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

struct SelectPlan {
    std::string sql;
    BoundQuery query;
};

// `bindings` collects the literals; sequences are allowed only in a top-level query.
// With `aliasColumns`, the result columns are named c1, c2, … for an enclosing statement.
SelectPlan planSelect(ExecutionContext& context, const Select& select,
                      std::vector<Binding>& bindings, bool sequencesAllowed,
                      bool aliasColumns = false);

} // namespace dbupdate::embedded
