// The words of an SQL text, found without parsing it.
#include "TextWords.h"

#include "common/AsciiCase.h"

namespace dbupdate::upgrade {

namespace {

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        if (!isNameCharacter(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && isNameCharacter(text[end]))
            ++end;
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::set<std::string> namesMentioned(std::string_view text) {
    std::set<std::string> names;
    for (std::string& word : wordsOf(text)) {
        std::string upper = upperAscii(word);
        names.insert(std::move(word));
        names.insert(std::move(upper));
    }
    return names;
}

} // namespace dbupdate::upgrade
