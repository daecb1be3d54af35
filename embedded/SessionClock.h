// The clock of a session: SYSDATE and the times the catalogue stamps on what a statement creates.
#pragma once

#include <string>

namespace dbupdate::embedded {

// The current local time as DATE text, "YYYY-MM-DD HH:MM:SS".
std::string currentDateText();

} // namespace dbupdate::embedded
