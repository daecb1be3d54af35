// Job control for a program that reads keys itself: Win32 consoles have no suspend.
#include "JobControl.h"

#include <windows.h>

namespace dbupdate::platform {

namespace {

InterruptsForwarded::Handler forwardTo = nullptr;
void* forwardContext = nullptr;

// Other events (Ctrl+Break, closing the console) go on to the default handler.
BOOL WINAPI onControlEvent(DWORD event) {
    if (event != CTRL_C_EVENT)
        return FALSE;
    forwardTo(forwardContext);
    return TRUE;
}

} // namespace

void suspendLikeCtrlZ() {}

InterruptsForwarded::InterruptsForwarded(Handler onInterrupt, void* context) {
    forwardTo = onInterrupt;
    forwardContext = context;
    ::SetConsoleCtrlHandler(onControlEvent, TRUE);
}

InterruptsForwarded::~InterruptsForwarded() {
    ::SetConsoleCtrlHandler(onControlEvent, FALSE);
}

} // namespace dbupdate::platform
