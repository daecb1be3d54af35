// Obtains a schema user's password from the environment or from the terminal without echo.
#include "PasswordPrompt.h"

#include "platform/Terminal.h"
#include "settings/SecretWipe.h"
#include "settings/TerminalPassword.h"

#include <cstdlib>
#include <iostream>

namespace dbupdate::sql {

namespace {

std::string askQuietly(std::string_view prompt) {
    std::optional<std::string> line = settings::readTerminalPassword(prompt, std::cerr);
    if (!line)
        throw PasswordPrompt::Unavailable("no password entered");
    return std::move(*line);
}

} // namespace

std::string PasswordPrompt::obtain(std::string_view prompt, bool confirm) {
    if (const char* fromEnvironment = std::getenv(environmentVariable))
        return fromEnvironment;
    if (!platform::standardInputIsTerminal())
        throw Unavailable(std::string("no password: set ") + environmentVariable +
                          " or run on a terminal to be asked for it");
    std::string password = askQuietly(prompt);
    if (confirm) {
        std::string repeated = askQuietly("Repeat the password: ");
        const settings::WipedOnExit wiped(repeated);
        if (repeated != password) {
            settings::wipeSecret(password);
            throw Unavailable("the two passwords entered differ");
        }
    }
    return password;
}

} // namespace dbupdate::sql
