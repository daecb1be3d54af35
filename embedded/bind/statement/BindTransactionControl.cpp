// Binds COMMIT, ROLLBACK [TO savepoint] and SAVEPOINT: what the session's transaction does.
#include "Binders.h"

namespace dbupdate::embedded {

namespace {

using Action = BoundTransactionControl::Action;

} // namespace

BoundTransactionControl bindCommit(const Commit&) {
    return {Action::Commit, {}};
}

BoundTransactionControl bindRollback(const Rollback& rollback) {
    if (rollback.savepoint)
        return {Action::RollbackTo, rollback.savepoint->name};
    return {Action::Rollback, {}};
}

BoundTransactionControl bindSavepoint(const Savepoint& savepoint) {
    return {Action::Savepoint, savepoint.name.name};
}

} // namespace dbupdate::embedded
