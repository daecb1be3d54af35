// The terminal of standard input on POSIX: whether there is one, echo off, reading a line.
#include "Terminal.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

namespace dbupdate::platform {

namespace {

constexpr std::array<int, 4> endingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read by the signal handler.
termios savedTerminal{};
volatile std::sig_atomic_t echoIsOff = 0;
std::array<struct sigaction, endingSignals.size()> previousHandlers{};
std::array<bool, endingSignals.size()> handlerInstalled{};

extern "C" void restoreEchoAndEnd(int signalNumber) {
    if (echoIsOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

bool standardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

TerminalEchoOff::TerminalEchoOff() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;
    struct sigaction handler {};
    handler.sa_handler = restoreEchoAndEnd;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
        // A signal the caller ignores (nohup) stays ignored.
        sigaction(endingSignals[i], nullptr, &previousHandlers[i]);
        handlerInstalled[i] = previousHandlers[i].sa_handler != SIG_IGN;
        if (handlerInstalled[i])
            sigaction(endingSignals[i], &handler, nullptr);
    }
    termios quiet = savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    echoIsOff = 1;
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

TerminalEchoOff::~TerminalEchoOff() {
    if (echoIsOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    echoIsOff = 0;
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        if (handlerInstalled[i])
            sigaction(endingSignals[i], &previousHandlers[i], nullptr);
}

std::optional<std::string> readStandardInputLine() {
    std::array<char, 4096> buffer;
    std::size_t length = 0;
    bool ended = false;
    while (length < buffer.size()) {
        const ssize_t got = read(STDIN_FILENO, &buffer[length], 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        if (buffer[length] == '\n')
            break;
        ++length;
    }
    std::optional<std::string> line;
    if (!ended)
        line.emplace(buffer.data(), length);
    sodium_memzero(buffer.data(), buffer.size());
    return line;
}

} // namespace dbupdate::platform
