// Connection strings in the OLE DB syntax: building them from typed values, and reading them.
#include "ConnectionString.h"

#include "common/AsciiCase.h"
#include "upgrade/DatabaseError.h"

#include <algorithm>

namespace dbupdate::provider {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isControl(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

std::string_view trimmed(std::string_view text, bool (*strip)(char)) {
    while (!text.empty() && strip(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && strip(text.back()))
        text.remove_suffix(1);
    return text;
}

// The reader trims blanks around a plain value, reads "==" after a keyword as an "=" inside
// it, and takes a leading quote as the start of a quoted value.
bool needsQuotes(std::string_view value) {
    if (value.empty())
        return false;
    if (isBlank(value.front()) || isBlank(value.back()) || value.front() == '"' ||
        value.front() == '\'' || value.front() == '=')
        return true;
    for (char c : value)
        if (c == ';' || isControl(c))
            return true;
    return false;
}

// A value holding a single quote goes inside double quotes, and the other way round; the
// enclosing quote is doubled inside, so any value survives.
std::string quoted(std::string_view value) {
    if (!needsQuotes(value))
        return std::string(value);
    char quote =
        value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos
            ? '\''
            : '"';
    std::string text(1, quote);
    for (char c : value) {
        text += c;
        if (c == quote)
            text += quote;
    }
    text += quote;
    return text;
}

[[noreturn]] void refuse(std::size_t element, const char* problem) {
    throw upgrade::DatabaseError("The connection string is malformed: element " +
                                 std::to_string(element) + " " + problem);
}

} // namespace

std::string_view passwordAsSent(std::string_view password) {
    return trimmed(password, [](char c) { return c == ' ' || isControl(c); });
}

std::string buildConnectionString(std::string_view provider, std::string_view password,
                                  std::string_view user, std::string_view dataSource) {
    return "Provider=" + quoted(provider) + ";Password=" + quoted(passwordAsSent(password)) +
           ";User ID=" + quoted(user) + ";Data Source=" + quoted(dataSource);
}

std::map<std::string, std::string> parseConnectionString(std::string_view text) {
    std::map<std::string, std::string> values;
    std::size_t at = 0;
    for (std::size_t element = 1;; ++element) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        if (at == text.size())
            break;
        if (text[at] == ';') {
            ++at;
            continue;
        }

        // The keyword runs to the first "=" that is not doubled; "==" stands for "=".
        std::string keyword;
        while (true) {
            if (at == text.size() || text[at] == ';')
                refuse(element, "has no \"=\" after its keyword");
            if (text[at] == '=') {
                if (at + 1 < text.size() && text[at + 1] == '=') {
                    keyword += '=';
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            keyword += text[at++];
        }
        std::string_view name = trimmed(keyword, isBlank);
        if (name.empty())
            refuse(element, "has an empty keyword");

        while (at < text.size() && isBlank(text[at]))
            ++at;
        std::string value;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            char quote = text[at++];
            while (true) {
                if (at == text.size())
                    refuse(element, "has a quoted value that is not closed");
                if (text[at] == quote) {
                    if (at + 1 < text.size() && text[at + 1] == quote) {
                        value += quote;
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at++];
            }
            while (at < text.size() && isBlank(text[at]))
                ++at;
            if (at < text.size() && text[at] != ';')
                refuse(element, "has text after its closing quote");
        } else {
            std::size_t end = std::min(text.find(';', at), text.size());
            value = trimmed(text.substr(at, end - at), isBlank);
            at = end;
        }
        values[lowerAscii(name)] = std::move(value);
    }
    return values;
}

} // namespace dbupdate::provider
