// Splits an SQL script into the statements the console sends to the database, one at a time.
#include "ScriptReader.h"

#include <array>
#include <string_view>

namespace dbupdate::sql {

namespace {

using embedded::ScriptScanner;
using embedded::Token;
using embedded::TokenType;

constexpr std::string_view blanks = " \t\r\f\v\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// True for the statements whose body holds ";" of its own and so ends with a "/" line.
bool isPlsqlBlock(const std::vector<std::string>& words) {
    auto at = words.begin();
    auto word = [&]() -> std::string_view {
        return at == words.end() ? std::string_view{} : std::string_view{*at++};
    };
    std::string_view first = word();
    if (first == "DECLARE" || first == "BEGIN")
        return true;
    if (first != "CREATE")
        return false;
    std::string_view kind = word();
    if (kind == "OR") {
        if (word() != "REPLACE")
            return false;
        kind = word();
    }
    if (kind == "EDITIONABLE" || kind == "NONEDITIONABLE")
        kind = word();
    constexpr std::array<std::string_view, 5> blockKinds{"TRIGGER", "PROCEDURE", "FUNCTION",
                                                         "PACKAGE", "TYPE"};
    for (const auto block : blockKinds)
        if (kind == block)
            return true;
    return false;
}

} // namespace

void ScriptReader::startOver(std::string rest) {
    pending_ = std::move(rest);
    pendingLine_ = lineNumber_;
    scanner_.reset();
    firstToken_.reset();
    lastToken_.reset();
    words_.clear();
    tokensSeen_ = 0;
    keyword_.clear();
    keywordSettled_ = false;
    if (!pending_.empty())
        scan();
    if (!firstToken_ && scanner_.open() == ScriptScanner::Open::Nothing) {
        pending_.clear();
        scanner_.reset();
    }
}

void ScriptReader::scan() {
    scanner_.advance(pending_, [&](const Token& token) {
        if (!firstToken_)
            firstToken_ = token.position;
        // The words a statement starts with tell a PL/SQL block.
        constexpr std::size_t wordsTelling = 4;
        if (token.type == TokenType::Word && words_.size() < wordsTelling &&
            words_.size() == tokensSeen_)
            words_.push_back(token.text);
        ++tokensSeen_;
        if (!keywordSettled_ && !(token.type == TokenType::Symbol && token.text == "(")) {
            if (token.type == TokenType::Word)
                keyword_ = token.text;
            keywordSettled_ = true;
        }
        lastToken_ = LastToken{token.position, token.end,
                               token.type == TokenType::Symbol && token.text == ";"};
    });
}

ScriptStatement ScriptReader::statementUpTo(std::size_t end) const {
    const std::size_t begin = *firstToken_;
    int line = pendingLine_;
    for (std::size_t i = 0; i < begin; ++i)
        line += pending_[i] == '\n' ? 1 : 0;
    return ScriptStatement{
        std::string(trimmed(std::string_view(pending_).substr(begin, end - begin))), line,
        keyword_};
}

std::optional<ScriptStatement> ScriptReader::next() {
    std::string line;
    while (std::getline(input_, line)) {
        ++lineNumber_;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);

        if (scanner_.open() == ScriptScanner::Open::Nothing && trimmed(line) == "/") {
            if (!firstToken_)
                continue;
            ScriptStatement statement = statementUpTo(lastToken_->end);
            startOver({});
            return statement;
        }
        if (pending_.empty())
            pendingLine_ = lineNumber_;
        const std::size_t lineStart = pending_.size();
        pending_ += line;
        pending_ += '\n';
        scan();

        const auto open = scanner_.open();
        if (open == ScriptScanner::Open::Text || open == ScriptScanner::Open::Name)
            continue;
        if (!firstToken_) {
            if (open == ScriptScanner::Open::Nothing)
                startOver({});
            continue;
        }
        if (lastToken_->semicolon && lastToken_->position >= lineStart && !isPlsqlBlock(words_)) {
            ScriptStatement statement = statementUpTo(lastToken_->position);
            // What follows the ";" on its line is blanks or comments; one may go on.
            startOver(pending_.substr(lastToken_->end));
            if (statement.text.empty())
                continue;
            return statement;
        }
    }
    if (firstToken_ || scanner_.open() != ScriptScanner::Open::Nothing) {
        const auto open = scanner_.open();
        const int line = firstToken_ ? statementUpTo(pending_.size()).line : pendingLine_;
        startOver({});
        throw Unterminated(open == ScriptScanner::Open::Comment
                               ? "comment is not closed before the end of the script"
                           : open != ScriptScanner::Open::Nothing
                               ? "quoted text is not closed before the end of the script"
                               : "statement is not ended by \";\" or a \"/\" line",
                           line);
    }
    return std::nullopt;
}

} // namespace dbupdate::sql
