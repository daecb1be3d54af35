// Splits an SQL script into the statements the console sends to the database, one at a time.
#include "ScriptReader.h"

#include <array>
#include <sstream>
#include <string_view>

namespace dbupdate::sql {

namespace {

enum class Quote { None, Single, Double };

constexpr std::string_view blanks = " \t\r\f\v";

std::string_view leftTrimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view rightTrimmed(std::string_view text) {
    const auto last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trimmed(std::string_view text) {
    return leftTrimmed(rightTrimmed(text));
}

// The part of `line` before a "--" comment, carrying the quote state from line to line.
// A doubled quote inside quoted text closes and reopens it, so toggling suffices.
std::string_view codeOf(std::string_view line, Quote& quote) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        switch (quote) {
        case Quote::Single:
            if (c == '\'')
                quote = Quote::None;
            break;
        case Quote::Double:
            if (c == '"')
                quote = Quote::None;
            break;
        case Quote::None:
            if (c == '\'')
                quote = Quote::Single;
            else if (c == '"')
                quote = Quote::Double;
            else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-')
                return line.substr(0, i);
            break;
        }
    }
    return line;
}

std::string upperWord(std::istream& words) {
    std::string word;
    words >> word;
    for (char& c : word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return word;
}

// True for the statements whose body holds ";" of its own and so ends with a "/" line.
bool isPlsqlBlock(const std::string& text) {
    std::istringstream words(text);
    std::string word = upperWord(words);
    if (word == "DECLARE" || word == "BEGIN")
        return true;
    if (word != "CREATE")
        return false;
    word = upperWord(words);
    if (word == "OR") {
        if (upperWord(words) != "REPLACE")
            return false;
        word = upperWord(words);
    }
    if (word == "EDITIONABLE" || word == "NONEDITIONABLE")
        word = upperWord(words);
    constexpr std::array<std::string_view, 5> blockKinds{"TRIGGER", "PROCEDURE", "FUNCTION",
                                                         "PACKAGE", "TYPE"};
    for (const auto kind : blockKinds)
        if (word == kind)
            return true;
    return false;
}

} // namespace

std::optional<ScriptStatement> ScriptReader::next() {
    std::string text;
    int firstLine = 0;
    Quote quote = Quote::None;
    std::string line;
    while (std::getline(input_, line)) {
        ++lineNumber_;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);

        const bool continuesQuote = quote != Quote::None;
        if (!continuesQuote && trimmed(line) == "/") {
            if (text.empty())
                continue;
            return ScriptStatement{std::string(rightTrimmed(text)), firstLine};
        }

        std::string_view code = codeOf(line, quote);
        if (quote == Quote::None)
            code = rightTrimmed(code);
        if (!continuesQuote && trimmed(code).empty())
            continue;
        if (text.empty()) {
            firstLine = lineNumber_;
            code = leftTrimmed(code);
        } else {
            text += '\n';
        }
        text += code;

        if (quote == Quote::None && text.back() == ';' && !isPlsqlBlock(text)) {
            text.pop_back();
            const std::string_view statement = rightTrimmed(text);
            if (statement.empty()) {
                text.clear();
                continue;
            }
            return ScriptStatement{std::string(statement), firstLine};
        }
    }
    if (!text.empty())
        throw Unterminated(quote != Quote::None
                               ? "quoted text is not closed before the end of the script"
                               : "statement is not ended by \";\" or a \"/\" line",
                           firstLine);
    return std::nullopt;
}

} // namespace dbupdate::sql
