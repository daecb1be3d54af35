// The operating system's number for this process.
#pragma once

namespace dbupdate::platform {

// Unique among the processes running now; used to name temporary files and folders.
unsigned long currentProcessId();

} // namespace dbupdate::platform
