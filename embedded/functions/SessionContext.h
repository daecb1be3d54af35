// SYS_CONTEXT('USERENV', parameter): the session's own values, from its state.
#pragma once

#include "SessionState.h"

struct sqlite3;

namespace dbupdate::embedded {

// Registers ora_sys_context(namespace, parameter) on the connection.
void registerSessionContext(sqlite3* db, SessionState& state);

} // namespace dbupdate::embedded
