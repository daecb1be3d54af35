// Advisory locks on a whole file (Win32: LockFileEx over the whole range).
#include "FileLock.h"

#include <windows.h>

namespace dbupdate::platform {

namespace {

HANDLE openForLock(const std::filesystem::path& file) {
    // Other holders open the same file at the same time; only the lock keeps them apart.
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        handle = ::CreateFileW(file.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle;
}

} // namespace

std::optional<FileLock> FileLock::tryLock(const std::filesystem::path& file, Mode mode) {
    HANDLE handle = openForLock(file);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // A lock belongs to the handle, so two holders in one process conflict as with flock.
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    OVERLAPPED whole{};
    if (!::LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
        ::CloseHandle(handle);
        return std::nullopt;
    }
    return FileLock(reinterpret_cast<std::intptr_t>(handle));
}

void FileLock::release() noexcept {
    // Closing the handle drops its lock.
    if (file_ != closed)
        ::CloseHandle(reinterpret_cast<HANDLE>(file_));
    file_ = closed;
}

} // namespace dbupdate::platform
