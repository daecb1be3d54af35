// Reads a password from the terminal without echoing it.
#pragma once

#include <QString>
#include <optional>
#include <ostream>

namespace dbupdate::cli {

// nullopt when standard input is not a terminal (or it closes before a line is read).
std::optional<QString> readTerminalPassword(std::ostream& prompt);

} // namespace dbupdate::cli
