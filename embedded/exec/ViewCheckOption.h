// The check a change through a view WITH CHECK OPTION makes of every row it writes.
#pragma once

#include "embedded/bind/BoundExpression.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// The RETURNING clause that fails the INSERT or UPDATE it ends with ORA-01402 at the first row
// written that does not meet all of `checks`, so that SQLite undoes the whole statement; empty
// for no checks. It reads each row as stored, after the row triggers' changes.
std::string viewCheckClause(const std::vector<BoundExpr>& checks);

} // namespace dbupdate::embedded
