// The trace file of a run: checked before the sign-in, opened only once the run holds its lock.
#pragma once

#include "upgrade/TraceSink.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbupdate::platform {
class WritableFile;
}

namespace dbupdate::settings {

// The trace cannot be this run's: its message names the file and the reason.
class TraceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What may be at the trace's name. A new file is created readable and writable by its owner
// only. A trace this program wrote (or an empty file) is replaced; any other file is refused
// unless the trace is appended to it. A symbolic link at the name, the database, and the files
// beside it that belong to it ("DB-wal", "DB-shm", "DB-journal", "DB-lock", any "DB-…") are
// always refused.
class TraceFile : public upgrade::TraceSink {
public:
    enum class Existing { ReplaceTrace, Append };

    // `howToAppend` tells the operator how to ask for Append ("--trace-append").
    TraceFile(std::filesystem::path file, Existing existing, std::string howToAppend);
    ~TraceFile() override;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // The trace must never be the embedded database `dataSource` names, nor one of its files.
    void protect(const std::string& dataSource);

    // Throws TraceFileError when the file could not become the trace; touches nothing. Lets a
    // console refuse a wrong name before it asks for a password.
    void check() const;

    // Held in memory until runLocked(); throws TraceFileError when the file refuses it.
    void writeLine(std::string_view line) override;
    // Opens the file, after the same checks as check(), and writes the lines held so far.
    void runLocked() override;

private:
    [[noreturn]] void refuse(const std::string& reason) const;
    void checkName() const;
    platform::WritableFile open() const;

    std::filesystem::path file_;
    Existing existing_;
    std::string howToAppend_;
    std::vector<std::filesystem::path> protected_;
    std::string held_;
    std::unique_ptr<platform::WritableFile> output_;
};

} // namespace dbupdate::settings
