// Splits an Oracle statement into tokens by Oracle's lexical rules.
#include "Tokenizer.h"

#include "EngineError.h"

namespace dbupdate::embedded {

namespace {

// Oracle's limit for a text literal in SQL.
constexpr std::size_t maxLiteralBytes = 4000;

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '#';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

class Scanner {
public:
    explicit Scanner(std::string_view sql) : sql_(sql) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        while (skipBlanksAndComments())
            tokens.push_back(nextToken());
        tokens.push_back(Token{TokenType::End, "", sql_.size(), sql_.size()});
        return tokens;
    }

private:
    bool skipBlanksAndComments() {
        while (at_ < sql_.size()) {
            if (isSpace(sql_[at_])) {
                ++at_;
            } else if (sql_.compare(at_, 2, "--") == 0) {
                while (at_ < sql_.size() && sql_[at_] != '\n')
                    ++at_;
            } else if (sql_.compare(at_, 2, "/*") == 0) {
                const auto close = sql_.find("*/", at_ + 2);
                at_ = close == std::string_view::npos ? sql_.size() : close + 2;
            } else {
                return true;
            }
        }
        return false;
    }

    Token nextToken() {
        const std::size_t start = at_;
        const char c = sql_[at_];
        if ((c == 'N' || c == 'n') && at_ + 1 < sql_.size() && sql_[at_ + 1] == '\'') {
            ++at_;
            Token token = stringLiteral(start);
            token.type = TokenType::NationalString;
            return token;
        }
        if (isLetter(c))
            return word(start);
        if (isDigit(c) || (c == '.' && at_ + 1 < sql_.size() && isDigit(sql_[at_ + 1])))
            return number(start);
        if (c == '\'')
            return stringLiteral(start);
        if (c == '"')
            return quotedName(start);
        return symbol(start);
    }

    Token word(std::size_t start) {
        std::string text;
        while (at_ < sql_.size() && isWordChar(sql_[at_]))
            text += upper(sql_[at_++]);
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

    Token stringLiteral(std::size_t start) {
        ++at_; // opening quote
        std::string text;
        while (true) {
            if (at_ >= sql_.size())
                throw EngineError(ErrorKind::UnterminatedString, {}, start);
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
        if (text.size() > maxLiteralBytes)
            throw EngineError(ErrorKind::StringLiteralTooLong, {}, start);
        return Token{TokenType::String, text, start, at_};
    }

    Token quotedName(std::size_t start) {
        const auto close = sql_.find('"', at_ + 1);
        if (close == std::string_view::npos)
            throw EngineError(ErrorKind::MissingDoubleQuote, {}, start);
        if (close == at_ + 1)
            throw EngineError(ErrorKind::ZeroLengthIdentifier, {}, start);
        std::string text{sql_.substr(at_ + 1, close - at_ - 1)};
        if (const auto nul = text.find('\0'); nul != std::string::npos)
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
        if (oneCharacter.find(sql_[at_]) == std::string_view::npos)
            throw EngineError(ErrorKind::InvalidCharacter, {}, start);
        ++at_;
        return Token{TokenType::Symbol, std::string(1, sql_[start]), start, at_};
    }

    std::string_view sql_;
    std::size_t at_ = 0;
};

} // namespace

std::vector<Token> Tokenizer::tokenize(std::string_view sql) {
    return Scanner(sql).run();
}

} // namespace dbupdate::embedded
