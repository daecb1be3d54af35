// Splits an SQL script into the statements the console sends to the database, one at a time.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>

namespace dbupdate::sql {

// One statement as it goes to the server, with the script line it starts on (from 1).
struct ScriptStatement {
    std::string text;
    int line = 0;

    bool operator==(const ScriptStatement&) const = default;
};

// Rules, as an Oracle console reads a script:
// - a plain statement ends with ";" at the end of a line; the ";" is not sent;
// - a PL/SQL block (CREATE [OR REPLACE] TRIGGER/PROCEDURE/FUNCTION/PACKAGE/TYPE, DECLARE,
//   BEGIN) keeps its inner ";" and ends with a line holding only "/";
// - a "/" line also ends a plain statement that has no ";";
// - blank lines and "--" comments outside quoted text are dropped;
// - quoted text ('…', N'…' and "…") may span lines and hide ";", "/" and "--".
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
    std::istream& input_;
    int lineNumber_ = 0;
};

} // namespace dbupdate::sql
