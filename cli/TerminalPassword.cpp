// Reads a password from the terminal without echoing it.
#include "TerminalPassword.h"

#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace dbupdate::cli {

namespace {

// Echo stays off only while the line is read, whatever way the read ends. Switching it off
// discards what was typed ahead, since that was shown on the screen.
class EchoOff {
public:
    EchoOff() : active_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (!active_)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool active() const { return active_; }

private:
    termios saved_{};
    bool active_;
};

} // namespace

std::optional<QString> readTerminalPassword(std::ostream& prompt) {
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::string line;
    bool read = false;
    {
        const EchoOff echoOff;
        if (!echoOff.active())
            return std::nullopt;
        prompt << "Password: " << std::flush;
        read = static_cast<bool>(std::getline(std::cin, line));
    }
    prompt << std::endl;
    if (!read)
        return std::nullopt;
    return QString::fromStdString(line);
}

} // namespace dbupdate::cli
