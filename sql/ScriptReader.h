// Splits an SQL script into the statements the console sends to the database, one at a time.
#pragma once

#include "embedded/parse/Tokenizer.h"

#include <cstddef>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbupdate::sql {

// One statement as it goes to the server, with the script line it starts on (from 1).
struct ScriptStatement {
    std::string text;
    int line = 0;
    // Its first word past opening parentheses, upper case, as the reader's tokens found it.
    std::string keyword{};

    // A query (SELECT or WITH), whose rows are printed.
    bool returnsRows() const { return keyword == "SELECT" || keyword == "WITH"; }

    // The keyword follows from the text, so text and line tell statements apart.
    bool operator==(const ScriptStatement& other) const {
        return text == other.text && line == other.line;
    }
};

// Rules, as an Oracle console reads a script:
// - a plain statement ends with ";" at the end of a line; the ";" is not sent;
// - a PL/SQL block (CREATE [OR REPLACE] TRIGGER/PROCEDURE/FUNCTION/PACKAGE/TYPE, DECLARE,
//   BEGIN) keeps its inner ";" and ends with a line holding only "/";
// - a "/" line also ends a plain statement that has no ";";
// - blank lines, comments before a statement and anything after its end are dropped;
// - quoted text ('…', N'…', q'[…]' and "…") and /* */ comments may span lines and hide ";",
//   "/", "--" and quotes; the engine's own tokenizer tells where they end.
class ScriptReader {
public:
    // The script ended inside a statement; nothing of that statement was sent.
    class Unterminated : public std::runtime_error {
    public:
        Unterminated(const std::string& message, int line)
            : std::runtime_error(message), line_(line) {}
        int line() const { return line_; }

    private:
        int line_;
    };

    // Reads from `input`, which must outlive the reader.
    explicit ScriptReader(std::istream& input) : input_(input) {}

    // The next statement, or nullopt at the end of the script. Throws Unterminated.
    std::optional<ScriptStatement> next();

private:
    struct LastToken {
        std::size_t position = 0;
        std::size_t end = 0;
        bool semicolon = false;
    };

    // Drops the statement read and goes on with `rest`, the text after its end.
    void startOver(std::string rest);
    void scan();
    // The statement from its first token to `end` in the pending text.
    ScriptStatement statementUpTo(std::size_t end) const;

    std::istream& input_;
    int lineNumber_ = 0;
    std::string pending_; // the text of the statement being read, from line pendingLine_
    int pendingLine_ = 0;
    embedded::ScriptScanner scanner_;
    std::optional<std::size_t> firstToken_;
    std::optional<LastToken> lastToken_;
    std::vector<std::string> words_;
    std::size_t tokensSeen_ = 0;
    std::string keyword_;
    bool keywordSettled_ = false;
};

} // namespace dbupdate::sql
