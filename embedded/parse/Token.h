// One lexical token of an Oracle statement.
#pragma once

#include <cstddef>
#include <string>

namespace dbupdate::embedded {

enum class TokenType {
    Word,       // unquoted identifier or keyword, upper-cased
    QuotedName, // "…", case kept
    Number,     // 12, 1.5, .5, 1E3
    String,     // '…' with '' undoubled
    NationalString,
    Symbol, // ( ) , . ; * + - / = <> != < > <= >= || : :=
    End,
};

struct Token {
    TokenType type = TokenType::End;
    std::string text;
    std::size_t position = 0; // offset of the first character in the statement
    std::size_t end = 0;      // offset just past the last character
};

} // namespace dbupdate::embedded
