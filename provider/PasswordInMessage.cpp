// Error messages shown only when nothing of the password can be read from them.
#include "PasswordInMessage.h"

#include <cctype>

namespace dbupdate::provider {

namespace {

std::string firstOracleCode(const std::string& message) {
    for (std::size_t at = message.find("ORA-"); at != std::string::npos;
         at = message.find("ORA-", at + 1)) {
        std::size_t end = at + 4;
        while (end < message.size() && end < at + 9 &&
               std::isdigit(static_cast<unsigned char>(message[end])))
            ++end;
        if (end == at + 9)
            return message.substr(at, 9);
    }
    return {};
}

std::string withClosingBracesDoubled(std::string_view text) {
    std::string doubled;
    for (char c : text) {
        doubled += c;
        if (c == '}')
            doubled += '}';
    }
    return doubled;
}

} // namespace

std::string messageHidingPassword(const std::string& message, std::string_view password) {
    if (password.empty())
        return message;
    if (message.find(password) == std::string::npos &&
        message.find(withClosingBracesDoubled(password)) == std::string::npos)
        return message;
    const std::string code = firstOracleCode(message);
    if (code.empty() || code.find(password) != std::string::npos)
        return "The message of this error is withheld: it holds the password";
    return code + " (the message is withheld: it holds the password)";
}

} // namespace dbupdate::provider
