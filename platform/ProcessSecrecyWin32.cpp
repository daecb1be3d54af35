// Keeps the passwords a program holds out of crash reports: Win32.
#include "ProcessSecrecy.h"

#include <windows.h>

#if defined(__MINGW32__)
// MinGW-w64's werapi.h does not compile (it lacks HREPORT): the one function needed, and its
// flag, as the Windows SDK declares them.
extern "C" HRESULT WINAPI WerSetFlags(DWORD flags);
#define WER_FAULT_REPORTING_FLAG_NOHEAP 1
#else
#include <werapi.h>
#endif

namespace dbupdate::platform {

void keepSecretsOutOfCoreDumps() {
    // Applies to this process only and changes no setting of the machine; the passwords are
    // on the heap.
    ::WerSetFlags(WER_FAULT_REPORTING_FLAG_NOHEAP);
}

} // namespace dbupdate::platform
