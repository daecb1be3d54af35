// The settings SET changes on the interactive console, and the SET command that changes them.
#pragma once

#include <string>

namespace dbupdate::sql {

struct ConsoleSettings {
    // The fewest rows a statement must return or change for its feedback line; 0 is OFF.
    int feedback = 1;
    bool heading = true;
    int lineSize = 80;
    std::string nullText;
    bool timing = false;

    static constexpr int maxLineSize = 32767;

    // Applies "SET name value": FEEDBACK ON|OFF|n, HEADING ON|OFF, LINESIZE n, NULL text,
    // TIMING ON|OFF; the names may be shortened as far as FEED, HEA, LIN and TIMI. `arguments`
    // is what follows SET. Throws CommandError and changes nothing on a wrong name or value.
    void set(const std::string& arguments);
};

} // namespace dbupdate::sql
