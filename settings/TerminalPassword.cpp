// The one console prompt for a password: asked on the terminal without echo.
#include "TerminalPassword.h"

#include "platform/Terminal.h"

namespace dbupdate::settings {

std::optional<std::string> readTerminalPassword(std::string_view prompt, std::ostream& shown) {
    if (!platform::standardInputIsTerminal())
        return std::nullopt;
    std::optional<std::string> line;
    {
        const platform::TerminalEchoOff echoOff;
        if (!echoOff.active())
            return std::nullopt;
        shown << prompt << std::flush;
        line = platform::readStandardInputLine();
    }
    shown << '\n' << std::flush;
    return line;
}

} // namespace dbupdate::settings
