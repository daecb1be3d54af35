// Opening a file for writing that refuses a symbolic link at its name: POSIX.
#include "WritableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace dbupdate::platform {

namespace {

std::string reason(int error) {
    return std::generic_category().message(error);
}

FileKind kindOf(const struct stat& status) {
    if (S_ISREG(status.st_mode))
        return FileKind::Regular;
    if (S_ISLNK(status.st_mode))
        return FileKind::SymbolicLink;
    if (S_ISDIR(status.st_mode))
        return FileKind::Directory;
    return FileKind::Other;
}

} // namespace

FileKind fileKindAt(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Other;
    return kindOf(status);
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

WritableFile WritableFile::openExisting(const std::filesystem::path& file, Writing writing) {
    const int access = writing == Writing::Append ? O_WRONLY | O_APPEND : O_RDWR;
    const int fd = ::open(file.c_str(), access | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(errno == ELOOP ? std::string("it is a symbolic link") : reason(errno));
    return WritableFile(fd);
}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = closed;
    }
    return *this;
}

void WritableFile::close() noexcept {
    if (handle_ != closed)
        ::close(static_cast<int>(handle_));
    handle_ = closed;
}

FileKind WritableFile::kind() const {
    struct stat status {};
    if (::fstat(static_cast<int>(handle_), &status) != 0)
        return FileKind::Other;
    return kindOf(status);
}

FileIdentity WritableFile::identity() const {
    struct stat status {};
    if (::fstat(static_cast<int>(handle_), &status) != 0)
        throw FileError(reason(errno));
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

std::string WritableFile::readStart(std::size_t bytes) const {
    std::string start(bytes, '\0');
    const ssize_t got = ::pread(static_cast<int>(handle_), start.data(), bytes, 0);
    if (got < 0)
        throw FileError(reason(errno));
    start.resize(static_cast<std::size_t>(got));
    return start;
}

void WritableFile::truncate() {
    if (::ftruncate(static_cast<int>(handle_), 0) != 0)
        throw FileError(reason(errno));
}

void WritableFile::write(std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle_), data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(reason(errno));
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace dbupdate::platform
