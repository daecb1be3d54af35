// Advisory locks on a whole file (POSIX: flock).
#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dbupdate::platform {

std::optional<FileLock> FileLock::tryLock(const std::filesystem::path& file, Mode mode) {
    int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    // flock, unlike fcntl locks, belongs to the open file, not to the process.
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (::flock(descriptor, operation) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return FileLock(descriptor);
}

void FileLock::release() noexcept {
    if (file_ != closed)
        ::close(static_cast<int>(file_));
    file_ = closed;
}

} // namespace dbupdate::platform
