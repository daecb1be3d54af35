// Job control for a program that reads keys itself: Win32 consoles have no suspend.
#include "JobControl.h"

#include <windows.h>

namespace dbupdate::platform {

void suspendLikeCtrlZ() {}

// A null handler set to TRUE makes the console ignore Ctrl+C for this process.
InterruptsIgnored::InterruptsIgnored() {
    ::SetConsoleCtrlHandler(nullptr, TRUE);
}

InterruptsIgnored::~InterruptsIgnored() {
    ::SetConsoleCtrlHandler(nullptr, FALSE);
}

} // namespace dbupdate::platform
