// The RETURNING clause that fails a change through a view WITH CHECK OPTION.
#include "ViewCheckOption.h"

#include "ExpressionText.h"
#include "embedded/storage/ErrorSlot.h"

namespace dbupdate::embedded {

std::string viewCheckClause(const std::vector<BoundExpr>& checks) {
    if (checks.empty())
        return {};
    std::string all;
    for (const BoundExpr& check : checks)
        all += (all.empty() ? "(" : " AND (") + expressionText(check) + ")";
    // A check that is unknown fails as a false one: the view would not show the row.
    return " RETURNING CASE WHEN " + all + " THEN 1 ELSE " +
           raiseErrorSql(ErrorKind::ViewCheckViolated) + " END";
}

} // namespace dbupdate::embedded
