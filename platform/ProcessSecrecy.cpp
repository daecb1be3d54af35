// Keeps the passwords a program holds out of core files and away from other processes.
#include "ProcessSecrecy.h"

#if defined(__unix__)
#include <sys/resource.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace dbupdate::platform {

void keepSecretsOutOfCoreDumps() {
#if defined(__unix__)
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#endif
#if defined(__linux__)
    // Also covers a core handler that pipes cores elsewhere, which ignores RLIMIT_CORE.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace dbupdate::platform
