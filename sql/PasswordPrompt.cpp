// Obtains a schema user's password from the environment or from the terminal without echo.
#include "PasswordPrompt.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace dbupdate::sql {

namespace {

// Read by the signal handler, so that an interrupted prompt does not leave echo off.
termios savedTerminal{};
volatile std::sig_atomic_t echoIsOff = 0;

extern "C" void restoreTerminalAndDie(int signalNumber) {
    if (echoIsOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Switches echo off on the terminal of standard input for its lifetime; the line feed that
// ends the entry is still echoed (ECHONL), so the next output starts on a new line.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            throw PasswordPrompt::Unavailable("cannot read the terminal settings");
        struct sigaction handler {};
        handler.sa_handler = restoreTerminalAndDie;
        sigemptyset(&handler.sa_mask);
        for (std::size_t i = 0; i < signals_.size(); ++i)
            sigaction(signals_[i], &handler, &previous_[i]);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        echoIsOff = 1;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        echoIsOff = 0;
        for (std::size_t i = 0; i < signals_.size(); ++i)
            sigaction(signals_[i], &previous_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static constexpr std::array<int, 4> signals_{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    std::array<struct sigaction, 4> previous_{};
};

std::string askQuietly(std::string_view prompt) {
    std::cerr << prompt << std::flush;
    std::string line;
    bool entered = false;
    {
        const EchoOff echoOff;
        entered = static_cast<bool>(std::getline(std::cin, line));
    }
    if (!entered)
        throw PasswordPrompt::Unavailable("no password entered");
    return line;
}

} // namespace

std::string PasswordPrompt::obtain(std::string_view prompt, bool confirm) {
    if (const char* fromEnvironment = std::getenv(environmentVariable))
        return fromEnvironment;
    if (!isatty(STDIN_FILENO))
        throw Unavailable(std::string("no password: set ") + environmentVariable +
                          " or run on a terminal to be asked for it");
    std::string password = askQuietly(prompt);
    if (confirm && askQuietly("Repeat the password: ") != password)
        throw Unavailable("the two passwords entered differ");
    return password;
}

} // namespace dbupdate::sql
