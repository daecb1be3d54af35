// The terminal of standard input: whether there is one, echo off, and reading a line from it;
// and whether standard error is a terminal.
#pragma once

#include <optional>
#include <string>

namespace dbupdate::platform {

bool standardInputIsTerminal();
bool standardErrorIsTerminal();

// Switches echo off on the terminal of standard input (on Windows, its console) for its
// lifetime. Echo comes back also when SIGINT, SIGTERM, SIGHUP or SIGQUIT (on Windows, Ctrl+C,
// Ctrl+Break or closing the console) ends the process meanwhile. What was typed ahead is
// discarded, since it was shown on the screen. Only one may exist at a time.
class TerminalEchoOff {
public:
    TerminalEchoOff();
    ~TerminalEchoOff();
    TerminalEchoOff(const TerminalEchoOff&) = delete;
    TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

    // False when the terminal's settings could not be changed.
    bool active() const { return active_; }

private:
    bool active_ = false;
};

// Reads the terminal of standard input up to a line feed (not kept, nor on Windows the carriage
// return before it) straight from the operating system, so no stream buffer keeps a copy of
// it; nullopt when input ends or fails first. The terminal's own line limit (4,096 bytes, on
// Windows 4,096 UTF-16 units) bounds it. The text is UTF-8 on Windows whatever the console's
// code page.
std::optional<std::string> readStandardInputLine();

} // namespace dbupdate::platform
