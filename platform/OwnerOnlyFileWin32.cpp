// Creating files that only their owner may read or write: Win32.
#include "OwnerOnlyFile.h"

#include <memory>
#include <string>
#include <vector>
#include <windows.h>
// sddl.h builds on the declarations of windows.h.
#include <sddl.h>

namespace dbupdate::platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The current user's SID in its text form (S-1-5-21-…); empty when it cannot be read.
std::wstring currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const OwnedHandle ownedToken(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    const std::unique_ptr<wchar_t, LocalFreer> ownedText(text);
    return text;
}

} // namespace

// A protected access list that grants the current user alone full access and inherits
// nothing from the folder.
OwnerOnlyCreation createOwnerOnlyFile(const std::filesystem::path& file) {
    const std::wstring user = currentUserSid();
    if (user.empty())
        return OwnerOnlyCreation::Failed;
    // P: protected, so the folder's inheritable entries do not apply; FA: full access.
    const std::wstring ownerOnly = L"D:P(A;;FA;;;" + user + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(ownerOnly.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return OwnerOnlyCreation::Failed;
    const std::unique_ptr<void, LocalFreer> ownedDescriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // CREATE_NEW fails on any name that exists, a symbolic link included.
    const HANDLE created = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_EXISTS ? OwnerOnlyCreation::AlreadyExists
                                                     : OwnerOnlyCreation::Failed;
    ::CloseHandle(created);
    return OwnerOnlyCreation::Created;
}

} // namespace dbupdate::platform
