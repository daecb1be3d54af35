// Job control for a program that reads keys itself: Ctrl-Z's suspend, and Ctrl-C taken over.
#pragma once

namespace dbupdate::platform {

// Stops this process as the terminal's suspend key would, and returns once the shell lets it
// go on (fg). Does nothing where the system has no job control (Windows).
void suspendLikeCtrlZ();

// While it lives, the terminal's interrupt key (Ctrl-C) does not end the process but calls
// `onInterrupt(context)`, so that the work under way can stop cleanly instead of being cut off.
// The call comes from a signal handler (on Windows, from the console's handler thread), so it
// must do only what a signal handler may, such as storing to a lock-free atomic. One at a time.
class InterruptsForwarded {
public:
    using Handler = void (*)(void* context) noexcept;
    InterruptsForwarded(Handler onInterrupt, void* context);
    ~InterruptsForwarded();
    InterruptsForwarded(const InterruptsForwarded&) = delete;
    InterruptsForwarded& operator=(const InterruptsForwarded&) = delete;
};

} // namespace dbupdate::platform
