// Advisory locks on a whole file, which the system drops with the holder's process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace dbupdate::platform {

// A lock on a whole file, held through its own open file, so two holders in one process
// conflict as two processes do. The system drops it when the holder closes the file or its
// process dies, so it never outlives a killed program.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    // Creates `file` (owner-only where the system allows) when it is missing. Returns nullopt
    // when another holder's lock conflicts, or when the file can be neither created nor opened.
    static std::optional<FileLock> tryLock(const std::filesystem::path& file, Mode mode);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    // A file descriptor, or a Windows handle; `closed` when moved from.
    static constexpr std::intptr_t closed = -1;
    explicit FileLock(std::intptr_t file) : file_(file) {}
    void release() noexcept;

    std::intptr_t file_ = closed;
};

} // namespace dbupdate::platform
