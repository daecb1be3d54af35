// The console for a person at a terminal: prompts, console commands, aligned rows, feedback.
#pragma once

#include "ConsoleOutput.h"
#include "ConsoleSettings.h"
#include "LineSource.h"
#include "ScriptReader.h"
#include "embedded/Database.h"

#include <filesystem>
#include <string>

namespace dbupdate::sql {

// Reads statements and commands until EXIT, QUIT or the end of input, then commits, as Oracle
// consoles do. A failed statement is reported and the session goes on with its transaction
// intact. Besides SQL it takes, each on a line of its own at the start of a statement:
// EXIT and QUIT (optionally COMMIT or ROLLBACK), DESC[RIBE] table, @file and @@file (a script
// read the same way; @@ from the folder of the script that holds it), SET, and SPOOL.
class InteractiveConsole {
public:
    // The session and output must outlive the console.
    InteractiveConsole(embedded::Session& session, ConsoleOutput& output)
        : session_(session), output_(output) {}

    // Returns the exit status: 0, or 1 when the final COMMIT failed.
    int run(LineSource& terminal);

    // How deep @ may nest, so that a script calling itself ends.
    static constexpr int maxScriptDepth = 20;

private:
    enum class After { GoOn, Leave };
    struct Place {
        std::string name; // empty for the terminal
        std::filesystem::path folder;
        int depth = 0;
    };

    After readFrom(LineSource& source, const Place& place);
    // A console command on `line`, or nullopt when the line starts SQL.
    std::optional<After> tryCommand(const std::string& line, const Place& place);
    After runScriptFile(const std::string& argument, const Place& place, bool besideCaller);
    void runStatement(const ScriptStatement& statement, const Place& place, int line);
    void printQuery(const std::string& text);
    void reportError(const std::string& message, const Place& place, int line);
    After leave(const std::string& how);

    embedded::Session& session_;
    ConsoleOutput& output_;
    ConsoleSettings settings_;
    bool commitFailed_ = false;
};

} // namespace dbupdate::sql
