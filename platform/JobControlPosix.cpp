// Handing the terminal back to the shell, as Ctrl-Z does: POSIX.
#include "JobControl.h"

#include <csignal>

namespace dbupdate::platform {

void suspendLikeCtrlZ() {
    // The default action of SIGTSTP stops the process; raise returns after SIGCONT.
    std::raise(SIGTSTP);
}

} // namespace dbupdate::platform
