// Handing the terminal back to the shell, as Ctrl-Z does: Win32 consoles have no job control.
#include "JobControl.h"

namespace dbupdate::platform {

void suspendLikeCtrlZ() {}

} // namespace dbupdate::platform
