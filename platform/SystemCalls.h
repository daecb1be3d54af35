// The operating-system calls of the program: advisory file locks and the broken-pipe signal.
#pragma once

#include <filesystem>
#include <optional>

namespace dbupdate::platform {

// A lock on a whole file, held through its own open file, so two holders in one process
// conflict as two processes do. The system drops it when the holder closes the file or its
// process dies, so it never outlives a killed program.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    // Creates `file` (owner-only) when it is missing. Returns nullopt when another holder's
    // lock conflicts, or when the file can be neither created nor opened.
    static std::optional<FileLock> tryLock(const std::filesystem::path& file, Mode mode);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}

    int descriptor_ = -1;
};

// Writes to a closed pipe then fail with an error the streams record, instead of the signal
// that ends the process.
void ignoreBrokenPipe();

} // namespace dbupdate::platform
