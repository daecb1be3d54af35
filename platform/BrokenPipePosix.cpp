// A reader that goes away must not end the program (POSIX: SIGPIPE ignored).
#include "BrokenPipe.h"

#include <csignal>

namespace dbupdate::platform {

void ignoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace dbupdate::platform
