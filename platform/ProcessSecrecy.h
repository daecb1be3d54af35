// Keeps the passwords a program holds out of core files and away from other processes.
#pragma once

namespace dbupdate::platform {

// Called first thing in main. On POSIX, switches core dumps off for this process and makes
// it undumpable, so that neither a core file nor a debugger attached by the same user can
// read a password out of its memory. On Windows, keeps the heap out of the error reports
// Windows makes of a crash; Windows has no standard way for a process to refuse a debugger
// of its own user, nor to override crash dumps an administrator configured.
void keepSecretsOutOfCoreDumps();

} // namespace dbupdate::platform
