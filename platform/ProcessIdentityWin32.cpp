// Who and where this process runs: Win32.
#include "ProcessIdentity.h"

#include <filesystem>
#include <windows.h>

namespace dbupdate::platform {

std::string osUserName() {
    char name[256] = {};
    DWORD size = sizeof name;
    if (!::GetUserNameA(name, &size))
        return {};
    return name;
}

std::string machineName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size))
        return {};
    return name;
}

std::string programName() {
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return {};
    return std::filesystem::path(path).filename().string();
}

} // namespace dbupdate::platform
