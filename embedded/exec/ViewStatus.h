// Keeps each view's STATUS true after a definition changed what its query reads.
#pragma once

#include "ExecutionContext.h"
#include "embedded/bind/BoundStatement.h"

namespace dbupdate::embedded {

// After `statement` ran: every view over what it changed, as the binder recompiles it, is
// VALID when its query binds now and INVALID when it does not, as Oracle's next use of the
// view would find it, and lists the types its columns now have.
void refreshViewStatus(ExecutionContext& context, const BoundStatement& statement);

} // namespace dbupdate::embedded
