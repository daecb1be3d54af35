// The platform layer's Win32 branch, checked under Wine by the Windows compile check.
#include "platform/Environment.h"
#include "platform/FileLock.h"
#include "platform/LocalClock.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/ProcessId.h"
#include "platform/ProcessIdentity.h"
#include "platform/ProcessSecrecy.h"
#include "platform/Terminal.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <windows.h>

// Owner-only files (Wine keeps no access list of a file, so the list itself is not checked), the
// local clock, the environment, file locks and an absent console. The argument is
// the offset from UTC, in minutes, of the time zone the program is run in.
namespace {

using namespace dbupdate::platform;
namespace fs = std::filesystem;

int failures = 0;

void check(bool holds, const std::string& what) {
    std::cout << (holds ? "ok      " : "FAILED  ") << what << '\n';
    if (!holds)
        ++failures;
}

void checkOwnerOnlyFiles() {
    const fs::path folder =
        fs::temp_directory_path() / ("dbupdate-platform-" + std::to_string(currentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "secret.db";
    check(createOwnerOnlyFile(file) == OwnerOnlyCreation::Created, "an owner-only file is created");
    check(fs::is_regular_file(file) && fs::file_size(file) == 0, "it is an empty file");
    check(createOwnerOnlyFile(file) == OwnerOnlyCreation::AlreadyExists,
          "a second creation finds it there");
    check(createOwnerOnlyFile(folder / "missing" / "x.db") == OwnerOnlyCreation::Failed,
          "a missing folder fails");
    fs::remove_all(folder);
}

void checkLocalClock(int expectedOffset) {
    const int offset = currentUtcOffsetMinutes();
    check(offset == expectedOffset, "the offset from UTC is " + std::to_string(expectedOffset) +
                                        " minutes (got " + std::to_string(offset) + ")");
    // The local clock, as a moment, is ahead of the UTC clock by the offset.
    const LocalDateTime now = localDateTimeNow();
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(now.year);
    local.wMonth = static_cast<WORD>(now.month);
    local.wDay = static_cast<WORD>(now.day);
    local.wHour = static_cast<WORD>(now.hour);
    local.wMinute = static_cast<WORD>(now.minute);
    local.wSecond = static_cast<WORD>(now.second);
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    FILETIME localMoment{};
    FILETIME utcMoment{};
    ::SystemTimeToFileTime(&local, &localMoment);
    ::SystemTimeToFileTime(&utc, &utcMoment);
    const auto ticks = [](FILETIME moment) {
        return static_cast<long long>(
            ULARGE_INTEGER{{moment.dwLowDateTime, moment.dwHighDateTime}}.QuadPart);
    };
    // 100-nanosecond ticks; rounded, since a second may pass between the two readings.
    const long long shown = std::llround(double(ticks(localMoment) - ticks(utcMoment)) / 6e8);
    check(shown == offset, "the local calendar time is UTC shifted by that offset");
}

void checkEnvironment() {
    setEnvironmentVariable("DBUPDATE_PLATFORM_CHECK", "value");
    const char* set = std::getenv("DBUPDATE_PLATFORM_CHECK");
    check(set && std::string(set) == "value", "a variable that is set is read back");
    removeEnvironmentVariable("DBUPDATE_PLATFORM_CHECK");
    check(std::getenv("DBUPDATE_PLATFORM_CHECK") == nullptr, "a removed variable is gone");
}

void checkFileLocks() {
    const fs::path file =
        fs::temp_directory_path() / ("dbupdate-lock-" + std::to_string(currentProcessId()));
    fs::remove(file);
    {
        auto exclusive = FileLock::tryLock(file, FileLock::Mode::Exclusive);
        check(exclusive.has_value(), "an exclusive lock is taken, creating its file");
        check(!FileLock::tryLock(file, FileLock::Mode::Shared),
              "a second holder in the same process is kept out");
    }
    auto first = FileLock::tryLock(file, FileLock::Mode::Shared);
    auto second = FileLock::tryLock(file, FileLock::Mode::Shared);
    check(first && second, "the lock goes with its holder; shared locks go together");
    check(!FileLock::tryLock(file, FileLock::Mode::Exclusive),
          "an exclusive lock waits for the shared ones");
    first.reset();
    second.reset();
    fs::remove(file);
}

void checkWithoutConsole() {
    check(!standardInputIsTerminal(), "standard input from a file is no terminal");
    const TerminalEchoOff echoOff;
    check(!echoOff.active(), "echo cannot be switched off without a console");
}

void checkProcessIdentity() {
    check(!osUserName().empty(), "the account the process runs as has a name");
    check(!machineName().empty(), "the computer has a name");
    check(programName() == "win32_platform_check.exe", "the program is named without its folder");
}

} // namespace

int main(int argc, char** argv) {
    keepSecretsOutOfCoreDumps();
    checkOwnerOnlyFiles();
    checkLocalClock(argc > 1 ? std::atoi(argv[1]) : 0);
    checkEnvironment();
    checkFileLocks();
    checkWithoutConsole();
    checkProcessIdentity();
    return failures == 0 ? 0 : 1;
}
