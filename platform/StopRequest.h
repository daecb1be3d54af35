// Ctrl-C and termination requests turned into a request to stop between steps.
#pragma once

#include <atomic>

namespace dbupdate::platform {

// From now on the first Ctrl-C or termination request (SIGINT or SIGTERM; on Windows Ctrl-C or
// Ctrl-Break) sets `stopRequested` and writes `message` to standard error; a second one ends
// the process at once, as if no handler were installed. Both must live until the process ends.
void stopOnInterrupt(std::atomic<bool>& stopRequested, const char* message);

} // namespace dbupdate::platform
