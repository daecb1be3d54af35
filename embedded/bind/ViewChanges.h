// INSERT, UPDATE, DELETE and MERGE of a view that reads one table, written as the same
// statement of that table: the view's columns replaced by what its query selects, its WHERE
// added to the rows an UPDATE, DELETE or MERGE changes, and with WITH CHECK OPTION to what the
// rows written must meet.
#pragma once

#include "BindContext.h"
#include "Binding.h"
#include "BoundExpression.h"
#include "Source.h"
#include "embedded/parse/SyntaxTree.h"

#include <memory>
#include <optional>
#include <utility>

namespace dbupdate::embedded {

// Null when the statement names no view. Oracle's errors for the view's columns: ORA-00904 for
// a column the view does not have. The checks of refuseChangeThroughView come first.
std::shared_ptr<const Insert> insertThroughView(BindContext& context, const Insert& insert);
std::shared_ptr<const Update> updateThroughView(BindContext& context, const Update& update);
std::shared_ptr<const Delete> deleteThroughView(BindContext& context, const Delete& remove);
// MERGE into the view's table: only the rows the view shows match; a bare name is the view's
// when the view has it, else the source's. The checks of ORA-00918 and ORA-38104 are the
// caller's, made over the view's columns.
std::shared_ptr<const Merge> mergeThroughView(BindContext& context, const Merge& merge);

// A change of a view bound as `rewritten`, the same change of what the view reads, when the
// statement names a view (`rewritten` is not null). The rewrite is kept beside the rewrites of
// the views below it, which the bound record's syntax may point into.
template <typename Change, typename BindRewritten>
auto bindThroughView(std::shared_ptr<const Change> rewritten, BindRewritten&& bindRewritten)
    -> std::optional<decltype(bindRewritten(*rewritten))> {
    if (!rewritten)
        return std::nullopt;
    auto bound = bindRewritten(*rewritten);
    bound.throughViews.insert(bound.throughViews.begin(), std::move(rewritten));
    return bound;
}

// The checks of views WITH CHECK OPTION a change goes through, bound over the row it writes.
std::vector<BoundExpr> bindViewChecks(BindContext& context, const std::vector<ExprPtr>& checks,
                                      const Source& row, std::vector<Binding>& bindings);

} // namespace dbupdate::embedded
