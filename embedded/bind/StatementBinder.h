// Binds a whole statement: one binder per statement kind (in statement/), each deciding
// against the catalogue all that does not depend on the rows present.
#pragma once

#include "BoundStatement.h"

namespace dbupdate::embedded {

// Inside the statement's transaction, over a current catalogue; COMMIT, ROLLBACK, SAVEPOINT
// and ALTER SESSION read no catalogue and bind anywhere. Throws EngineError.
BoundStatement bindStatement(BindContext& context, const Statement& statement);

} // namespace dbupdate::embedded
