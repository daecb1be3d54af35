// Sends a script's statements to an embedded database session and prints rows and errors.
#pragma once

#include "ScriptReader.h"
#include "embedded/Database.h"

#include <ostream>
#include <string>

namespace dbupdate::sql {

// A query prints a header line of column names and one line per row, fields separated by a
// tab; NULL prints as an empty field, and a backslash, tab, line feed or carriage return
// inside a value prints as \\, \t, \n or \r so that every row stays one line.
// An error prints as "SOURCE:LINE: " followed by the server's ORA- line.
class ScriptRunner {
public:
    // The session and both streams must outlive the runner.
    ScriptRunner(embedded::Session& session, std::ostream& rows, std::ostream& errors)
        : session_(session), rows_(rows), errors_(errors) {}

    // Runs the statements of `reader` in order and returns how many failed. Stops after the
    // first failure unless `continueAfterError`. `source` names the script in error lines.
    int run(ScriptReader& reader, const std::string& source, bool continueAfterError);

private:
    void runStatement(const ScriptStatement& statement);
    void printQuery(const std::string& text);

    embedded::Session& session_;
    std::ostream& rows_;
    std::ostream& errors_;
};

} // namespace dbupdate::sql
