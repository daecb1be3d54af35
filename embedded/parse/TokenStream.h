// A cursor over the tokens of one statement, with the checks Oracle's parser makes.
#pragma once

#include "SyntaxTree.h"
#include "Token.h"
#include "embedded/error/ErrorKind.h"

#include <string_view>
#include <vector>

namespace dbupdate::embedded {

// What a name stands for decides the error for a missing or reserved one.
enum class NameRole { Table, Column, Index, Sequence, Trigger, Constraint, Other };

class TokenStream {
public:
    TokenStream(std::string_view sql, std::vector<Token> tokens);

    const Token& peek(std::size_t ahead = 0) const;
    const Token& next();
    bool atEnd() const { return peek().type == TokenType::End; }

    bool isKeyword(std::string_view word, std::size_t ahead = 0) const;
    bool acceptKeyword(std::string_view word);
    // ORA-00905 when the keyword is missing.
    void expectKeyword(std::string_view word);

    bool isSymbol(std::string_view symbol, std::size_t ahead = 0) const;
    bool acceptSymbol(std::string_view symbol);
    // ORA-00906 for "(", ORA-00907 for ")", ORA-00917 for ",", ORA-00927 for "=".
    void expectSymbol(std::string_view symbol);

    // True when the next token can start a name (a word that is not reserved, or "…").
    bool isName(std::size_t ahead = 0) const;
    Identifier name(NameRole role);
    ObjectName objectName(NameRole role);

    // A non-negative integer literal.
    std::int64_t integer();

    // After the last clause: nothing may follow; a trailing ";" is ORA-00911.
    void expectEnd();

    std::size_t position() const { return peek().position; }
    // The source text from `from` to the start of the next token.
    std::string sourceUntilNext(std::size_t from) const;
    std::string source(std::size_t from, std::size_t to) const;
    // End offset of the last token taken.
    std::size_t lastEnd() const;

    [[noreturn]] void fail(ErrorKind kind) const;

    // Around each nested expression level: deeper nesting than the parser allows is refused
    // before it can exhaust the stack.
    void enter();
    void leave() { --nesting_; }

    static bool isReserved(std::string_view word);

private:
    std::string_view sql_;
    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    int nesting_ = 0;
};

} // namespace dbupdate::embedded
