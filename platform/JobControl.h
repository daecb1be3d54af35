// Handing the terminal back to the shell, as Ctrl-Z does, for a program that reads keys itself.
#pragma once

namespace dbupdate::platform {

// Stops this process as the terminal's suspend key would, and returns once the shell lets it
// go on (fg). Does nothing where the system has no job control (Windows).
void suspendLikeCtrlZ();

} // namespace dbupdate::platform
