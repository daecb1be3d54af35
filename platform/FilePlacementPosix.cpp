// Putting a built file in place, and whether a folder takes files: POSIX.
#include "FilePlacement.h"

#include <cerrno>
#include <unistd.h>

namespace dbupdate::platform {

Placement placeWithoutReplacing(const std::filesystem::path& built,
                                const std::filesystem::path& name) {
    // link(), unlike rename(), refuses a name that is taken, as O_EXCL does.
    if (::link(built.c_str(), name.c_str()) == 0)
        return Placement::Placed;
    return errno == EEXIST ? Placement::NameTaken : Placement::Failed;
}

bool folderTakesNewFiles(const std::filesystem::path& folder) {
    return ::access(folder.c_str(), W_OK) == 0;
}

bool fileTakesWrites(const std::filesystem::path& file) {
    return ::access(file.c_str(), W_OK) == 0;
}

} // namespace dbupdate::platform
