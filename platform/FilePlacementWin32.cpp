// Putting a built file in place, and whether a folder takes files: Win32.
#include "FilePlacement.h"

#include <io.h>
#include <windows.h>

namespace dbupdate::platform {

Placement placeWithoutReplacing(const std::filesystem::path& built,
                                const std::filesystem::path& name) {
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that is taken.
    if (::MoveFileExW(built.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH))
        return Placement::Placed;
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placement::NameTaken
                                                                       : Placement::Failed;
}

// Only the folder's read-only attribute is seen here; an access list that forbids creating
// files shows when the database first writes its journal.
bool folderTakesNewFiles(const std::filesystem::path& folder) {
    return ::_waccess(folder.c_str(), 2) == 0;
}

bool fileTakesWrites(const std::filesystem::path& file) {
    return ::_waccess(file.c_str(), 2) == 0;
}

} // namespace dbupdate::platform
