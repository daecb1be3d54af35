// Keeps the passwords a program holds out of core files and away from other processes.
#pragma once

namespace dbupdate::platform {

// Switches core dumps off for this process and makes it undumpable, so that neither a core
// file nor a debugger attached by the same user can read a password out of its memory. Called
// first thing in main.
void keepSecretsOutOfCoreDumps();

} // namespace dbupdate::platform
