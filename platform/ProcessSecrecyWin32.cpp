// Keeps the passwords a program holds out of crash reports: Win32.
#include "ProcessSecrecy.h"

#include <werapi.h>
#include <windows.h>

// The Windows SDK's value; MinGW-w64's werapi.h declares WerSetFlags without its flags.
#ifndef WER_FAULT_REPORTING_FLAG_NOHEAP
#define WER_FAULT_REPORTING_FLAG_NOHEAP 1
#endif

namespace dbupdate::platform {

void keepSecretsOutOfCoreDumps() {
    // Applies to this process only and changes no setting of the machine; the passwords are
    // on the heap.
    ::WerSetFlags(WER_FAULT_REPORTING_FLAG_NOHEAP);
}

} // namespace dbupdate::platform
