// The views over what a definition changed, bound again as Oracle's next use of each would bind it.
#pragma once

#include "BindContext.h"
#include "BoundStatement.h"

#include <optional>
#include <vector>

namespace dbupdate::embedded {

struct RecompiledView {
    ViewInfo view; // as the catalogue holds it, with its status from before
    // The view's columns with the types its query gives them now; nullopt when it no longer
    // binds.
    std::optional<std::vector<ViewColumn>> columns;
};

// After `statement` ran: every view that reads an object it created, changed, renamed or
// dropped, directly or through other views, bound against the catalogue as it is now. A view
// that no longer binds raises nothing: that is its outcome.
std::vector<RecompiledView> recompileViewsOver(BindContext& context,
                                               const BoundStatement& statement);

} // namespace dbupdate::embedded
