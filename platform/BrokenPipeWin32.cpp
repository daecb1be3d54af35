// A reader that goes away must not end the program (Win32: nothing to do).
#include "BrokenPipe.h"

namespace dbupdate::platform {

// Windows has no broken-pipe signal: a write to a closed pipe already fails with an error.
void ignoreBrokenPipe() {}

} // namespace dbupdate::platform
