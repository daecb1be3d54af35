// Failures of ODBC calls, told in the server's own words and never with the password.
#include "OdbcError.h"

#include "OdbcText.h"
#include "PasswordInMessage.h"
#include "common/AsciiCase.h"

#include <cctype>

namespace dbupdate::provider {

namespace {

constexpr std::string_view blot = "********";

bool isOracleCode(std::string_view text, std::size_t at) {
    if (text.compare(at, 4, "ORA-") != 0 || at + 9 > text.size())
        return false;
    for (std::size_t i = at + 4; i < at + 9; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

std::string trimmedEnd(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

bool startsWithPwdKeyword(std::string_view text, std::size_t at) {
    if (at + 4 > text.size())
        return false;
    return startsWithIgnoringAsciiCase(text.substr(at), "PWD=") &&
           (at == 0 || text[at - 1] == ';' || text[at - 1] == ' ');
}

// A driver that echoes its connection string shows PWD=value or PWD={value}.
void blotPwdValues(std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!startsWithPwdKeyword(text, at))
            continue;
        std::size_t start = at + 4;
        std::size_t end = start;
        if (end < text.size() && text[end] == '{') {
            for (++end; end < text.size(); ++end) {
                if (text[end] == '}') {
                    if (end + 1 < text.size() && text[end + 1] == '}') {
                        ++end;
                        continue;
                    }
                    ++end;
                    break;
                }
            }
        } else {
            end = std::min(text.find(';', start), text.size());
        }
        text.replace(start, end - start, blot);
        at = start + blot.size() - 1;
    }
}

} // namespace

std::vector<std::string> diagnosticRecords(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<std::string> records;
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        OdbcString message(512, 0);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, number, state, &nativeError,
                                      message.data(), SQLSMALLINT(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(message.size())) {
            message.assign(std::size_t(length) + 1, 0);
            rc = SQLGetDiagRecW(handleType, handle, number, state, &nativeError, message.data(),
                                SQLSMALLINT(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        records.push_back(
            fromOdbcText(message.data(), std::min<std::size_t>(length, message.size() - 1)));
    }
    return records;
}

bool refusedAuthorization(SQLSMALLINT handleType, SQLHANDLE handle) {
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, number, state, &nativeError, nullptr,
                                          0, &length)))
            return false;
        if (state[0] == SQLWCHAR('2') && state[1] == SQLWCHAR('8'))
            return true;
    }
}

std::string serverMessage(const std::vector<std::string>& records) {
    for (const auto& record : records) {
        for (std::size_t at = 0; at < record.size(); ++at) {
            if (isOracleCode(record, at)) {
                std::size_t end = std::min(record.find_first_of("\r\n", at), record.size());
                return trimmedEnd(std::string_view(record).substr(at, end - at));
            }
        }
    }
    std::string message;
    for (const auto& record : records) {
        std::string text = trimmedEnd(record);
        if (text.empty() || message.find(text) != std::string::npos)
            continue;
        if (!message.empty())
            message += '\n';
        message += text;
    }
    return message;
}

std::string withoutPassword(std::string message, std::string_view password) {
    blotPwdValues(message);
    return messageHidingPassword(message, password);
}

upgrade::DatabaseError odbcError(SQLSMALLINT handleType, SQLHANDLE handle,
                                 std::string_view password, std::string_view call) {
    std::string message = serverMessage(diagnosticRecords(handleType, handle));
    if (message.empty())
        message = std::string(call) + " failed without a diagnostic message";
    return upgrade::DatabaseError(withoutPassword(std::move(message), password));
}

} // namespace dbupdate::provider
