// Opening a file for writing that refuses a symbolic link at its name: Win32.
#include "WritableFile.h"

#include <algorithm>
#include <system_error>
#include <windows.h>

namespace dbupdate::platform {

namespace {

std::string reason(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

FileKind fileKindAt(const std::filesystem::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::Missing
                                                                              : FileKind::Other;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return FileKind::SymbolicLink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Directory;
    return FileKind::Regular;
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& file) {
    const HANDLE handle =
        ::CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(handle, &information);
    ::CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber,
                        (std::uint64_t(information.nFileIndexHigh) << 32) |
                            information.nFileIndexLow};
}

WritableFile WritableFile::openExisting(const std::filesystem::path& file, Writing writing) {
    const DWORD access =
        writing == Writing::Append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_READ | GENERIC_WRITE;
    // The reparse point itself is opened, never its target, and then refused.
    const HANDLE handle = ::CreateFileW(file.c_str(), access, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw FileError(reason(::GetLastError()));
    WritableFile opened(reinterpret_cast<std::intptr_t>(handle));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw FileError("it is a symbolic link");
    return opened;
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
        ::CloseHandle(handleOf(handle_));
    handle_ = closed;
}

FileKind WritableFile::kind() const {
    if (::GetFileType(handleOf(handle_)) != FILE_TYPE_DISK)
        return FileKind::Other;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handleOf(handle_), &information))
        return FileKind::Other;
    return information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Directory
                                                                   : FileKind::Regular;
}

FileIdentity WritableFile::identity() const {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handleOf(handle_), &information))
        throw FileError(reason(::GetLastError()));
    return FileIdentity{information.dwVolumeSerialNumber,
                        (std::uint64_t(information.nFileIndexHigh) << 32) |
                            information.nFileIndexLow};
}

std::string WritableFile::readStart(std::size_t bytes) const {
    std::string start(bytes, '\0');
    OVERLAPPED fromStart{};
    DWORD got = 0;
    if (!::ReadFile(handleOf(handle_), start.data(), static_cast<DWORD>(bytes), &got, &fromStart) &&
        ::GetLastError() != ERROR_HANDLE_EOF)
        throw FileError(reason(::GetLastError()));
    start.resize(got);
    return start;
}

void WritableFile::truncate() {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(handleOf(handle_), start, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(handleOf(handle_)))
        throw FileError(reason(::GetLastError()));
}

void WritableFile::write(std::string_view data) {
    while (!data.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
        if (!::WriteFile(handleOf(handle_), data.data(), chunk, &written, nullptr))
            throw FileError(reason(::GetLastError()));
        data.remove_prefix(written);
    }
}

} // namespace dbupdate::platform
