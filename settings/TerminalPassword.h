// The one console prompt for a password: asked on the terminal without echo.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace dbupdate::settings {

// The line typed after `prompt`, which is shown on `shown` once echo is off, followed by a line
// feed after the entry. nullopt when standard input is not a terminal, its echo cannot be
// switched off, or input ends first. The caller wipes the result (wipeSecret) when done.
std::optional<std::string> readTerminalPassword(std::string_view prompt, std::ostream& shown);

} // namespace dbupdate::settings
