// Job control for a program that reads keys itself: Ctrl-Z's suspend, and Ctrl-C kept away.
#pragma once

namespace dbupdate::platform {

// Stops this process as the terminal's suspend key would, and returns once the shell lets it
// go on (fg). Does nothing where the system has no job control (Windows).
void suspendLikeCtrlZ();

// While it lives, the terminal's interrupt key (Ctrl-C) does not
// end the process, so that work which cannot be cancelled is never cut off half-way.
class InterruptsIgnored {
public:
    InterruptsIgnored();
    ~InterruptsIgnored();
    InterruptsIgnored(const InterruptsIgnored&) = delete;
    InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

private:
    void (*previous_)(int) = nullptr;
};

} // namespace dbupdate::platform
