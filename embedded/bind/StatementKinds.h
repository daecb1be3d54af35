// The statement kinds, listed once, with what running each one asks of its transaction.
#pragma once

#include "embedded/parse/SyntaxTree.h"

namespace dbupdate::embedded {

struct StatementProperties {
    // Commits the open transaction before and after itself, waits DDL_LOCK_TIMEOUT for other
    // sessions' writes, and makes the catalogue read again.
    bool definesObjects = false;
    // Takes the write lock; a change outside a definition opens the session's transaction.
    bool writes = false;
    // COMMIT, ROLLBACK and SAVEPOINT: the session's transaction itself, no statement of its own.
    bool controlsTransaction = false;
    // ALTER SESSION: the session's settings only.
    bool setsSession = false;
};

// Decided from the statement as written, before its transaction begins and before anything of
// it is bound.
StatementProperties propertiesOf(const Statement& statement);

} // namespace dbupdate::embedded
