// The leading words of a statement, which tell what kind it is, past comments and parentheses.
#include "StatementWords.h"

#include <algorithm>
#include <cctype>

namespace dbupdate::sql {

namespace {

bool isWordCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '$' || c == '#';
}

} // namespace

std::string upperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::vector<std::string> leadingWords(const std::string& text, std::size_t count) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size() && words.size() < count) {
        if (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == '(') {
            ++at;
        } else if (text.compare(at, 2, "/*") == 0) {
            const auto end = text.find("*/", at + 2);
            at = end == std::string::npos ? text.size() : end + 2;
        } else if (text.compare(at, 2, "--") == 0) {
            const auto end = text.find('\n', at);
            at = end == std::string::npos ? text.size() : end + 1;
        } else if (std::isalpha(static_cast<unsigned char>(text[at]))) {
            std::string word;
            for (; at < text.size() && isWordCharacter(text[at]); ++at)
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
            words.push_back(std::move(word));
        } else {
            break;
        }
    }
    return words;
}

} // namespace dbupdate::sql
