// The console's password from the shared terminal prompt, as the text the sign-in takes.
#pragma once

#include <QString>
#include <optional>
#include <ostream>

namespace dbupdate::cli {

// nullopt when standard input is not a terminal (or it closes before a line is read).
std::optional<QString> readTerminalPassword(std::ostream& prompt);

} // namespace dbupdate::cli
