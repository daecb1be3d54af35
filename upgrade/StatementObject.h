// The object a statement acts on, read from its text: for lock messages and the session's action.
#pragma once

#include <string>

namespace dbupdate::upgrade {

// The table a statement writes, or the object it creates, alters or drops (an index or trigger:
// the table it is made on), upper case; empty when the text names none.
std::string lockedObjectOf(const std::string& sql);

// The statement's first word and its object, e.g. "ALTER UNIT_POWER": short ASCII text for a
// server that keeps few bytes of it.
std::string actionOf(const std::string& sql);

} // namespace dbupdate::upgrade
