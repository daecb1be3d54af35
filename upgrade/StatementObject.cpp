// The object a statement acts on, read from its text: for lock messages and the session's action.
#include "StatementObject.h"

#include "TextWords.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace dbupdate::upgrade {

namespace {

// The statement's words and names, upper case, punctuation and quotes dropped.
std::vector<std::string> upperWordsOf(const std::string& sql) {
    std::vector<std::string> words = wordsOf(sql);
    for (std::string& word : words)
        word = upperAscii(word);
    return words;
}

} // namespace

std::string lockedObjectOf(const std::string& sql) {
    const std::vector<std::string> words = upperWordsOf(sql);
    if (words.empty())
        return {};
    const auto after = [&](std::string_view keyword) -> std::string {
        const auto found = std::find(words.begin(), words.end(), keyword);
        return found != words.end() && found + 1 != words.end() ? *(found + 1) : std::string();
    };
    if (words[0] == "CREATE") {
        // An index or trigger locks the table it is made on.
        if (std::string table = after("ON"); !table.empty())
            return table;
        return after(words.size() > 3 && words[1] == "OR" ? words[3] : words[1]);
    }
    if (words[0] == "UPDATE")
        return words.size() > 1 ? words[1] : std::string();
    if (words[0] == "INSERT")
        return after("INTO");
    if (words[0] == "DELETE" || words[0] == "SELECT")
        return after("FROM");
    if (words.size() > 1 &&
        (words[0] == "ALTER" || words[0] == "DROP" || words[0] == "LOCK" || words[0] == "TRUNCATE"))
        return after(words[1]);
    return {};
}

std::string actionOf(const std::string& sql) {
    const std::vector<std::string> words = upperWordsOf(sql);
    if (words.empty())
        return {};
    const std::string object = lockedObjectOf(sql);
    return object.empty() ? words[0] : words[0] + " " + object;
}

} // namespace dbupdate::upgrade
