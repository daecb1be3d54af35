// Keeps each view's STATUS true after a definition changed what its query reads.
#pragma once

#include "ExecutionContext.h"
#include "embedded/bind/BoundStatement.h"

namespace dbupdate::embedded {

// After `statement` ran: every view that reads an object it created, changed, renamed or
// dropped, directly or through other views, is VALID when its query binds now and INVALID
// when it does not, as Oracle's next use of the view would find it.
void refreshViewStatus(ExecutionContext& context, const BoundStatement& statement);

} // namespace dbupdate::embedded
