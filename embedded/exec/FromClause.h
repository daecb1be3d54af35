// The FROM list and WHERE clause of a query: joined tables, Oracle's (+) outer joins turned
// into LEFT JOINs, and ROWNUM conditions turned into a row limit.
#pragma once

#include "ExpressionTranslator.h"

#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

struct FromClause {
    std::vector<Source> sources; // in written order
    std::string sql;             // SQLite text after FROM
    std::string where;           // SQLite condition, empty for none
    std::optional<long long> rowLimit;
    std::vector<const Source*> scope() const;
};

// Resolves the tables, checks the joins and writes their SQL; literals go to `bindings`.
FromClause planFrom(ExecutionContext& context, const Select& select,
                    std::vector<Binding>& bindings);

} // namespace dbupdate::embedded
