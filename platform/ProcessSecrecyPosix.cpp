// Keeps the passwords a program holds out of core files and other processes: POSIX.
#include "ProcessSecrecy.h"

#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace dbupdate::platform {

void keepSecretsOutOfCoreDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
    // Also covers a core handler that pipes cores elsewhere, which ignores RLIMIT_CORE.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace dbupdate::platform
