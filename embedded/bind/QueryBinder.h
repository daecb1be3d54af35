// Binds a whole query block: its FROM list, `*` and `t.*` expanded into the select list with
// the headings Oracle reports, and the rules of grouping (ORA-00979, ORA-00937), of sort keys
// (ORA-01785) and of the ROWNUM row limit decided on the bound tree.
#pragma once

#include "BindContext.h"
#include "Binding.h"
#include "BoundQuery.h"
#include "ExpressionBinder.h"

#include <vector>

namespace dbupdate::embedded {

// Literals go to `bindings`; sequences are allowed only where `sequencesAllowed` (a top-level
// query), and never in its ORDER BY. A subquery's columns may name the tables of `outer`.
BoundQuery bindQuery(BindContext& context, const Select& select, std::vector<Binding>& bindings,
                     bool sequencesAllowed, const OuterScopes& outer = {});

} // namespace dbupdate::embedded
