// Opening a file for writing that refuses a symbolic link at its name, and what kind it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dbupdate::platform {

// A failure of the system, with its reason in words.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FileKind { Missing, Regular, SymbolicLink, Directory, Other };

// What is at `file` itself: a symbolic link there is reported as one, not followed.
FileKind fileKindAt(const std::filesystem::path& file);

// Tells two names of one file apart from two files (a hard link, another spelling).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `file` names, through symbolic links; nullopt when there is none.
std::optional<FileIdentity> identityOf(const std::filesystem::path& file);

class WritableFile {
public:
    enum class Writing { FromStart, Append };

    // Opens the existing file `file` for reading and writing (FromStart) or for appending only.
    // A symbolic link at that name is refused, never followed. Throws FileError.
    static WritableFile openExisting(const std::filesystem::path& file, Writing writing);

    WritableFile(WritableFile&& other) noexcept : handle_(other.handle_) { other.handle_ = closed; }
    WritableFile& operator=(WritableFile&& other) noexcept;
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;
    ~WritableFile() { close(); }

    FileKind kind() const;
    FileIdentity identity() const;
    // Up to `bytes` bytes from the file's start (FromStart only).
    std::string readStart(std::size_t bytes) const;
    // Empties the file (FromStart only).
    void truncate();
    // Writes all of `data`, or throws FileError with the system's reason (a full disk).
    void write(std::string_view data);

private:
    static constexpr std::intptr_t closed = -1;
    explicit WritableFile(std::intptr_t handle) : handle_(handle) {}
    void close() noexcept;

    std::intptr_t handle_;
};

} // namespace dbupdate::platform
