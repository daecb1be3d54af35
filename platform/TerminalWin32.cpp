// The console of standard input on Win32: whether there is one, echo off, reading a line.
#include "Terminal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <windows.h>

namespace dbupdate::platform {

namespace {

// Read by the console's control handler, which Windows runs on a thread of its own.
HANDLE consoleInput = INVALID_HANDLE_VALUE;
DWORD savedMode = 0;
std::atomic<bool> echoIsOff = false;

BOOL WINAPI restoreEchoAndPassOn(DWORD) {
    if (echoIsOff)
        ::SetConsoleMode(consoleInput, savedMode);
    // The next handler, in the end Windows' own, ends the process as it would have.
    return FALSE;
}

HANDLE standardInput() {
    return ::GetStdHandle(STD_INPUT_HANDLE);
}

} // namespace

bool standardInputIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(standardInput(), &mode) != 0;
}

bool standardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

TerminalEchoOff::TerminalEchoOff() {
    consoleInput = standardInput();
    if (!::GetConsoleMode(consoleInput, &savedMode))
        return;
    ::SetConsoleCtrlHandler(restoreEchoAndPassOn, TRUE);
    echoIsOff = true;
    ::FlushConsoleInputBuffer(consoleInput);
    active_ =
        ::SetConsoleMode(consoleInput, savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

TerminalEchoOff::~TerminalEchoOff() {
    if (echoIsOff)
        ::SetConsoleMode(consoleInput, savedMode);
    echoIsOff = false;
    ::SetConsoleCtrlHandler(restoreEchoAndPassOn, FALSE);
}

std::optional<std::string> readStandardInputLine() {
    const HANDLE input = standardInput();
    std::array<wchar_t, 4096> units;
    std::size_t length = 0;
    bool ended = false;
    while (length < units.size()) {
        DWORD got = 0;
        if (!::ReadConsoleW(input, &units[length], static_cast<DWORD>(units.size() - length), &got,
                            nullptr) ||
            got == 0) {
            ended = true;
            break;
        }
        const auto read = units.begin() + static_cast<std::ptrdiff_t>(length);
        const auto feed = std::find(read, read + got, L'\n');
        length = static_cast<std::size_t>(feed - units.begin());
        if (feed != read + got)
            break;
    }
    if (length > 0 && units[length - 1] == L'\r')
        --length;
    std::optional<std::string> line;
    if (!ended) {
        const int count = static_cast<int>(length);
        line.emplace(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, units.data(), count,
                                                                    nullptr, 0, nullptr, nullptr)),
                     '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, units.data(), count, line->data(),
                              static_cast<int>(line->size()), nullptr, nullptr);
    }
    ::SecureZeroMemory(units.data(), sizeof units);
    return line;
}

} // namespace dbupdate::platform
