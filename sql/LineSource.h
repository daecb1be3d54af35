// Where the console's lines come from: the operator's terminal or a script run with @.
#pragma once

#include <optional>
#include <string>

namespace dbupdate::sql {

class LineSource {
public:
    // What one read gave: a line (without its line feed), the end of input, or a line the
    // operator abandoned with Ctrl-C.
    struct Line {
        enum class Kind { Text, End, Abandoned };
        Kind kind = Kind::End;
        std::string text;
    };

    virtual ~LineSource() = default;
    // `prompt` is shown only where a person types.
    virtual Line read(const std::string& prompt) = 0;
    // The complete statement or command the lines since the last call made up, for a source
    // that keeps a history.
    virtual void remember(const std::string& /*lines*/) {}
};

} // namespace dbupdate::sql
