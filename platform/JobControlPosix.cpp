// Job control for a program that reads keys itself: POSIX.
#include "JobControl.h"

#include <csignal>

namespace dbupdate::platform {

void suspendLikeCtrlZ() {
    // The default action of SIGTSTP stops the process; raise returns after SIGCONT.
    std::raise(SIGTSTP);
}

InterruptsIgnored::InterruptsIgnored() : previous_(std::signal(SIGINT, SIG_IGN)) {}

InterruptsIgnored::~InterruptsIgnored() {
    if (previous_ != SIG_ERR)
        std::signal(SIGINT, previous_);
}

} // namespace dbupdate::platform
