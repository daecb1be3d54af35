// Ctrl-C and termination requests turned into a request to stop between steps (POSIX signals).
#include "StopRequest.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace dbupdate::platform {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

std::atomic<bool>* requested = nullptr;
const char* requestMessage = nullptr;
std::size_t requestMessageLength = 0;

void onStopSignal(int signal) {
    if (requested->exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    // Only write() is safe here; a short write merely shortens the message.
    [[maybe_unused]] const ssize_t written =
        ::write(STDERR_FILENO, requestMessage, requestMessageLength);
}

} // namespace

void stopOnInterrupt(std::atomic<bool>& stopRequested, const char* message) {
    requested = &stopRequested;
    requestMessage = message;
    requestMessageLength = std::strlen(message);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so that a statement's read or write in progress is not cut short.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace dbupdate::platform
