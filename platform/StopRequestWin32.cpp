// Ctrl-C and termination requests turned into a request to stop between steps (console
// control events).
#include "StopRequest.h"

#include <cstring>
#include <windows.h>

namespace dbupdate::platform {

namespace {

std::atomic<bool>* requested = nullptr;
const char* requestMessage = nullptr;

BOOL WINAPI onControlEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // FALSE hands a second request to the default handler, which ends the process.
    if (requested->exchange(true))
        return FALSE;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), requestMessage, DWORD(std::strlen(requestMessage)),
              &written, nullptr);
    return TRUE;
}

} // namespace

void stopOnInterrupt(std::atomic<bool>& stopRequested, const char* message) {
    requested = &stopRequested;
    requestMessage = message;
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

} // namespace dbupdate::platform
