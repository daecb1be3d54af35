// Obtains a schema user's password from the environment or from the terminal without echo.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dbupdate::sql {

class PasswordPrompt {
public:
    // No password could be had; the message tells the operator why.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The variable that hands a password to the console without a terminal.
    static constexpr const char* environmentVariable = "DBUPDATE_PASSWORD";

    // The value of DBUPDATE_PASSWORD when it is set; otherwise, when standard input is a
    // terminal, the line typed after `prompt` (shown on standard error) with echo switched
    // off, asked a second time for confirmation when `confirm`. Throws Unavailable when
    // neither source gives a password, input ends first, or the two entries differ. The password
    // itself is never shown.
    static std::string obtain(std::string_view prompt, bool confirm);
};

} // namespace dbupdate::sql
