// A reader that goes away must not end the program.
#pragma once

namespace dbupdate::platform {

// Writes to a closed pipe then fail with an error the streams record, instead of the signal
// that ends the process.
void ignoreBrokenPipe();

} // namespace dbupdate::platform
