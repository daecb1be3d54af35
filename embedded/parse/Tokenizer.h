// Splits an Oracle statement into tokens by Oracle's lexical rules.
#pragma once

#include "Token.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace dbupdate::embedded {

class Tokenizer {
public:
    // The tokens of `sql`, ending with one End token. Throws EngineError (ORA-00911, ORA-01756,
    // ORA-01740, ORA-01741, ORA-01704) at the offending position.
    static std::vector<Token> tokenize(std::string_view sql);
};

// Reads a script as it grows, by the tokenizer's own rules for quoted text ('…', N'…', q'[…]'),
// quoted names and comments, so that a script splits where the engine would read a statement
// end. Never throws: a character that starts no token is read as a one-character Symbol.
class ScriptScanner {
public:
    // What the text read so far ends inside of.
    enum class Open { Nothing, Text, Name, Comment };

    // Reads on to the end of `text`, which is all the text of earlier calls and more, each time
    // ending with a line end; calls `onToken` with each token completed, positions counted from
    // the start of `text`.
    void advance(std::string_view text, const std::function<void(const Token&)>& onToken);
    Open open() const { return open_; }
    // Starts over on a new text.
    void reset() { *this = ScriptScanner{}; }

private:
    std::size_t at_ = 0;        // where reading goes on
    Open open_ = Open::Nothing; // the construct begun at openStart_ and not yet closed
    std::size_t openStart_ = 0;
};

} // namespace dbupdate::embedded
