// The terminal of standard input: whether there is one, echo off, and reading a line from it.
#pragma once

#include <optional>
#include <string>

namespace dbupdate::platform {

bool standardInputIsTerminal();

// Switches echo off on the terminal of standard input for its lifetime. Echo comes back also
// when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the process meanwhile. What was typed ahead is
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

// Reads standard input up to a line feed (not kept) straight from the file descriptor, so no
// stream buffer keeps a copy of it; nullopt when input ends or fails first. The terminal's own
// line limit (4,096 bytes) bounds it.
std::optional<std::string> readStandardInputLine();

} // namespace dbupdate::platform
