// Putting a file that was built under a temporary name in place, and whether a folder takes files.
#pragma once

#include <filesystem>

namespace dbupdate::platform {

enum class Placement { Placed, NameTaken, Failed };

// Gives the complete file `built` the name `name` in one step, never replacing anything that
// already has that name: a reader sees no file or the whole of it. `built` may be gone after.
Placement placeWithoutReplacing(const std::filesystem::path& built,
                                const std::filesystem::path& name);

// Whether new files (a database's journals) can be made in `folder`.
bool folderTakesNewFiles(const std::filesystem::path& folder);

// Whether this process may write the existing file `file` (its mode, its owner, a read-only
// attribute).
bool fileTakesWrites(const std::filesystem::path& file);

} // namespace dbupdate::platform
