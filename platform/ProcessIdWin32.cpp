// The operating system's number for this process: Win32.
#include "ProcessId.h"

#include <windows.h>

namespace dbupdate::platform {

unsigned long currentProcessId() {
    return ::GetCurrentProcessId();
}

} // namespace dbupdate::platform
