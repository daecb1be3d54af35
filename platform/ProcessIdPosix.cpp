// The operating system's number for this process: POSIX.
#include "ProcessId.h"

#include <unistd.h>

namespace dbupdate::platform {

unsigned long currentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

} // namespace dbupdate::platform
