// Creating files that only their owner may read or write.
#pragma once

#include <filesystem>

namespace dbupdate::platform {

enum class OwnerOnlyCreation { Created, AlreadyExists, Failed };

// Creates an empty file that only the current user may read or write, whatever the umask or
// the permissions the folder passes on. Anything already at that name (also a symbolic link)
// is left alone and reported as AlreadyExists; on Failed nothing is left behind.
OwnerOnlyCreation createOwnerOnlyFile(const std::filesystem::path& file);

} // namespace dbupdate::platform
