// The console's password from the shared terminal prompt, as the text the sign-in takes.
#include "TerminalPassword.h"

#include "settings/SecretWipe.h"
#include "settings/TerminalPassword.h"

namespace dbupdate::cli {

std::optional<QString> readTerminalPassword(std::ostream& prompt) {
    std::optional<std::string> typed = settings::readTerminalPassword("Password: ", prompt);
    if (!typed)
        return std::nullopt;
    const settings::WipedOnExit wiped(*typed);
    return QString::fromStdString(*typed);
}

} // namespace dbupdate::cli
