// The FROM list and WHERE clause of a query block: its tables resolved, Oracle's (+) outer
// joins placed as LEFT JOINs after the tables they join to, ROWNUM conditions taken as a row
// limit, and the conditions bound.
#pragma once

#include "BindContext.h"
#include "Binding.h"
#include "BoundQuery.h"
#include "ExpressionBinder.h"

#include <optional>
#include <vector>

namespace dbupdate::embedded {

// The conditions AND-ed together in `expr`, in their written order.
void splitConjuncts(const Expr& expr, std::vector<const Expr*>& conjuncts);

bool isRownum(const Expr& expr);

// A ROWNUM comparison with a number as the rows it lets through (nullopt inside: no limit);
// nullopt for any other condition.
std::optional<std::optional<long long>> rownumLimit(const Expr& expr);

// Throws ORA-00942, the (+) errors (ORA-01468, ORA-01719, ORA-01416, ORA-25156) and the errors
// of the conditions. Literals go to `bindings`. Every source gets an SQLite name of its own,
// distinct from those of the blocks in `outer` that its subqueries may correlate with.
BoundFrom bindFrom(BindContext& context, const Select& select, std::vector<Binding>& bindings,
                   const OuterScopes& outer);

} // namespace dbupdate::embedded
