// Creating files that only their owner may read or write: POSIX.
#include "OwnerOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbupdate::platform {

OwnerOnlyCreation createOwnerOnlyFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? OwnerOnlyCreation::AlreadyExists : OwnerOnlyCreation::Failed;
    // Exactly 0600: a umask such as 0277 would also take the owner's own write bit away.
    const bool restricted = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    if (restricted)
        return OwnerOnlyCreation::Created;
    ::unlink(file.c_str());
    return OwnerOnlyCreation::Failed;
}

} // namespace dbupdate::platform
