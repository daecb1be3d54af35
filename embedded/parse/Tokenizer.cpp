// Splits an Oracle statement into tokens by Oracle's lexical rules.
#include "Tokenizer.h"

#include "common/AsciiCase.h"
#include "embedded/error/EngineError.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dbupdate::embedded {

namespace {

// Oracle's limit for a text literal in SQL.
constexpr std::size_t maxLiteralBytes = 4000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordChar(char c) {
    return isAsciiLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '#';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The character that closes q'<c>…<c>' text: the partner of a bracket, else the same.
char closingDelimiter(char opening) {
    switch (opening) {
    case '[':
        return ']';
    case '{':
        return '}';
    case '(':
        return ')';
    case '<':
        return '>';
    default:
        return opening;
    }
}

// One pass over the text; strict for a statement, lenient (and resumable) for a script.
class Scanner {
public:
    Scanner(std::string_view sql, bool strict) : sql_(sql), strict_(strict) {}

    // What a lenient scan stopped inside of, if anything: its kind and where it began.
    struct Unclosed {
        ScriptScanner::Open kind;
        std::size_t start;
    };

    std::vector<Token> run() {
        std::vector<Token> tokens;
        scan(0, [&](const Token& token) { tokens.push_back(token); });
        tokens.push_back(Token{TokenType::End, "", sql_.size(), sql_.size()});
        return tokens;
    }

    // Reads from `from` to the end; nullopt when nothing is left open. A construct that begins
    // at `from` is known to hold no closing mark before `searchFrom`.
    std::optional<Unclosed> scan(std::size_t from, const std::function<void(const Token&)>& emit,
                                 std::size_t searchFrom = 0) {
        at_ = from;
        searchFrom_ = searchFrom;
        while (true) {
            const std::size_t start = at_;
            const auto skipped = skipBlanksAndComments();
            if (!skipped)
                return Unclosed{ScriptScanner::Open::Comment, at_};
            if (!*skipped)
                return std::nullopt;
            if (auto token = nextToken())
                emit(*token);
            else
                return unclosed_;
            if (at_ == start)
                ++at_; // never reached: every token takes a character
        }
    }

private:
    // True before a token, false at the end; nullopt inside an unclosed comment (lenient).
    std::optional<bool> skipBlanksAndComments() {
        while (at_ < sql_.size()) {
            if (isSpace(sql_[at_])) {
                ++at_;
            } else if (sql_.compare(at_, 2, "--") == 0) {
                while (at_ < sql_.size() && sql_[at_] != '\n')
                    ++at_;
            } else if (sql_.compare(at_, 2, "/*") == 0) {
                const auto close = sql_.find("*/", resumed(at_ + 2));
                if (close == std::string_view::npos) {
                    if (!strict_)
                        return std::nullopt;
                    at_ = sql_.size(); // Oracle ends an unclosed comment with the statement
                } else {
                    at_ = close + 2;
                }
            } else {
                return true;
            }
        }
        return false;
    }

    // The next token; nullopt when a lenient scan ends inside quoted text or a quoted name.
    std::optional<Token> nextToken() {
        const std::size_t start = at_;
        const char c = sql_[at_];
        const bool national = (c == 'N' || c == 'n');
        const std::size_t quoteAt = at_ + (national ? 1 : 0);
        const bool alternative = quoteAt + 2 < sql_.size() &&
                                 (sql_[quoteAt] == 'Q' || sql_[quoteAt] == 'q') &&
                                 sql_[quoteAt + 1] == '\'';
        if (alternative) {
            at_ = quoteAt + 1;
            return textLiteral(start, national, true);
        }
        if (national && at_ + 1 < sql_.size() && sql_[at_ + 1] == '\'') {
            ++at_;
            return textLiteral(start, true, false);
        }
        if (isAsciiLetter(c))
            return word(start);
        if (isDigit(c) || (c == '.' && at_ + 1 < sql_.size() && isDigit(sql_[at_ + 1])))
            return number(start);
        if (c == '\'')
            return textLiteral(start, false, false);
        if (c == '"')
            return quotedName(start);
        return symbol(start);
    }

    Token word(std::size_t start) {
        std::string text;
        while (at_ < sql_.size() && isWordChar(sql_[at_]))
            text += upperAscii(sql_[at_++]);
        return Token{TokenType::Word, text, start, at_};
    }

    Token number(std::size_t start) {
        while (at_ < sql_.size() && isDigit(sql_[at_]))
            ++at_;
        if (at_ < sql_.size() && sql_[at_] == '.' &&
            !(at_ + 1 < sql_.size() && sql_[at_ + 1] == '.')) {
            ++at_;
            while (at_ < sql_.size() && isDigit(sql_[at_]))
                ++at_;
        }
        if (at_ < sql_.size() && (sql_[at_] == 'E' || sql_[at_] == 'e')) {
            std::size_t exponent = at_ + 1;
            if (exponent < sql_.size() && (sql_[exponent] == '+' || sql_[exponent] == '-'))
                ++exponent;
            if (exponent < sql_.size() && isDigit(sql_[exponent])) {
                at_ = exponent;
                while (at_ < sql_.size() && isDigit(sql_[at_]))
                    ++at_;
            }
        }
        return Token{TokenType::Number, std::string{sql_.substr(start, at_ - start)}, start, at_};
    }

    // '…' with '' for a quote, or q'<c>…<c>' taken as written; at_ stands on the quote.
    std::optional<Token> textLiteral(std::size_t start, bool national, bool alternative) {
        ++at_;
        std::string text;
        if (alternative) {
            const char opening = sql_[at_];
            if (isSpace(opening))
                return unterminated(start, ErrorKind::UnterminatedString);
            const char closing = closingDelimiter(opening);
            std::size_t close = resumed(at_ + 1);
            while ((close = sql_.find(closing, close)) != std::string_view::npos &&
                   !(close + 1 < sql_.size() && sql_[close + 1] == '\''))
                ++close;
            if (close == std::string_view::npos)
                return unterminated(start, ErrorKind::UnterminatedString);
            text = sql_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 2;
        } else {
            at_ = resumed(at_);
            while (true) {
                if (at_ >= sql_.size())
                    return unterminated(start, ErrorKind::UnterminatedString);
                if (sql_[at_] == '\'') {
                    if (at_ + 1 < sql_.size() && sql_[at_ + 1] == '\'') {
                        text += '\'';
                        at_ += 2;
                        continue;
                    }
                    ++at_;
                    break;
                }
                text += sql_[at_++];
            }
        }
        if (strict_ && text.size() > maxLiteralBytes)
            throw EngineError(ErrorKind::StringLiteralTooLong, {}, start);
        return Token{national ? TokenType::NationalString : TokenType::String, text, start, at_};
    }

    std::optional<Token> quotedName(std::size_t start) {
        const auto close = sql_.find('"', resumed(at_ + 1));
        if (close == std::string_view::npos)
            return unterminated(start, ErrorKind::MissingDoubleQuote);
        if (strict_ && close == at_ + 1)
            throw EngineError(ErrorKind::ZeroLengthIdentifier, {}, start);
        std::string text{sql_.substr(at_ + 1, close - at_ - 1)};
        if (const auto nul = text.find('\0'); strict_ && nul != std::string::npos)
            throw EngineError(ErrorKind::InvalidCharacter, {}, at_ + 1 + nul);
        at_ = close + 1;
        return Token{TokenType::QuotedName, text, start, at_};
    }

    Token symbol(std::size_t start) {
        static constexpr std::string_view twoCharacter[] = {"<=", ">=", "<>", "!=", "||", ":="};
        for (auto candidate : twoCharacter) {
            if (sql_.compare(at_, 2, candidate) == 0) {
                at_ += 2;
                return Token{TokenType::Symbol, std::string{candidate}, start, at_};
            }
        }
        static constexpr std::string_view oneCharacter = "(),.;*+-/=<>:";
        if (strict_ && oneCharacter.find(sql_[at_]) == std::string_view::npos)
            throw EngineError(ErrorKind::InvalidCharacter, {}, start);
        ++at_;
        return Token{TokenType::Symbol, std::string(1, sql_[start]), start, at_};
    }

    // Where to look for the closing mark of a construct whose content starts at `contentStart`;
    // only the first construct of a resumed scan skips what an earlier scan read.
    std::size_t resumed(std::size_t contentStart) {
        return std::max(contentStart, std::exchange(searchFrom_, 0));
    }

    // Strict: the error; lenient: notes what is left open for the caller.
    std::optional<Token> unterminated(std::size_t start, ErrorKind error) {
        if (strict_)
            throw EngineError(error, {}, start);
        unclosed_ = Unclosed{error == ErrorKind::MissingDoubleQuote ? ScriptScanner::Open::Name
                                                                    : ScriptScanner::Open::Text,
                             start};
        at_ = sql_.size();
        return std::nullopt;
    }

    std::string_view sql_;
    bool strict_;
    std::size_t at_ = 0;
    std::size_t searchFrom_ = 0;
    std::optional<Unclosed> unclosed_;
};

} // namespace

std::vector<Token> Tokenizer::tokenize(std::string_view sql) {
    return Scanner(sql, true).run();
}

void ScriptScanner::advance(std::string_view text,
                            const std::function<void(const Token&)>& onToken) {
    // An open construct goes on from where the last call stopped: it can only close in the new
    // text, and no closing mark spans the line end between the two.
    const std::size_t from = open_ == Open::Nothing ? at_ : openStart_;
    const std::size_t searchFrom = open_ == Open::Nothing ? 0 : at_;
    Scanner scanner(text, false);
    const auto unclosed = scanner.scan(from, onToken, searchFrom);
    open_ = unclosed ? unclosed->kind : Open::Nothing;
    openStart_ = unclosed ? unclosed->start : 0;
    at_ = text.size();
}

} // namespace dbupdate::embedded
