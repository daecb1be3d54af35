// Who and where this process runs, as a database session reports it (OSUSER, MACHINE, PROGRAM).
#pragma once

#include <string>

namespace dbupdate::platform {

// The operating-system account the process runs as; empty when the system does not say.
std::string osUserName();
// The computer's network name; empty when the system does not say.
std::string machineName();
// The file name of the running program, without its folder; empty when the system does not say.
std::string programName();

} // namespace dbupdate::platform
