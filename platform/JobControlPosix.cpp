// Job control for a program that reads keys itself: POSIX.
#include "JobControl.h"

#include <csignal>

namespace dbupdate::platform {

namespace {

InterruptsForwarded::Handler forwardTo = nullptr;
void* forwardContext = nullptr;
struct sigaction previousAction = {};

void onInterrupt(int) {
    forwardTo(forwardContext);
}

} // namespace

void suspendLikeCtrlZ() {
    // The default action of SIGTSTP stops the process; raise returns after SIGCONT.
    std::raise(SIGTSTP);
}

InterruptsForwarded::InterruptsForwarded(Handler onInterruptKey, void* context) {
    forwardTo = onInterruptKey;
    forwardContext = context;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Restarted, so that a read or write in progress is not cut short by the key.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousAction);
}

InterruptsForwarded::~InterruptsForwarded() {
    sigaction(SIGINT, &previousAction, nullptr);
}

} // namespace dbupdate::platform
