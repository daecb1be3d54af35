// A query planned into SQLite SQL, shared by SELECT, INSERT … SELECT, CTAS and subqueries.
#pragma once

#include "FromClause.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

struct SelectColumn {
    std::string heading; // the column name Oracle reports
    ValueKind kind = ValueKind::Unknown;
    const SourceColumn* column = nullptr; // a bare column of a source
    const Source* source = nullptr;       // the source of `column`
};

struct SelectPlan {
    std::string sql;
    std::vector<Source> sources; // the FROM list in written order
    std::vector<SelectColumn> columns;
};

// `bindings` collects the literals; sequences are allowed only in a top-level query.
// With `aliasColumns`, the result columns are named c1, c2, … for an enclosing statement.
SelectPlan planSelect(ExecutionContext& context, const Select& select,
                      std::vector<Binding>& bindings, bool sequencesAllowed,
                      bool aliasColumns = false);

} // namespace dbupdate::embedded
