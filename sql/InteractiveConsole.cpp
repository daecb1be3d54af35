// The console for a person at a terminal: prompts, console commands, aligned rows, feedback.
#include "InteractiveConsole.h"

#include "CommandError.h"
#include "ResultTable.h"
#include "StatementFeedback.h"
#include "StatementWords.h"
#include "TableDescription.h"
#include "embedded/ResultCursor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace dbupdate::sql {

namespace {

// Rows are laid out a page at a time, so a large result never has to fit in memory at once;
// each page repeats the headings, sized to its own rows.
constexpr std::size_t rowsPerPage = 1000;

class FileLines : public LineSource {
public:
    explicit FileLines(std::istream& input) : input_(input) {}
    Line read(const std::string&) override {
        std::string text;
        if (!std::getline(input_, text))
            return {};
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        return {Line::Kind::Text, std::move(text)};
    }

private:
    std::istream& input_;
};

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// A console command's argument: what follows its word, without a final ";".
std::string argumentAfter(const std::string& line, std::size_t wordEnd) {
    std::string argument = trimmed(line.substr(wordEnd));
    if (!argument.empty() && argument.back() == ';')
        argument = trimmed(argument.substr(0, argument.size() - 1));
    return argument;
}

std::string elapsed(std::chrono::steady_clock::duration duration) {
    const auto centiseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() / 10;
    char text[80]; // room for any long long hours, which the compiler cannot rule out
    std::snprintf(text, sizeof text, "Elapsed: %02lld:%02lld:%02lld.%02lld\n",
                  static_cast<long long>(centiseconds / 360000),
                  static_cast<long long>(centiseconds / 6000 % 60),
                  static_cast<long long>(centiseconds / 100 % 60),
                  static_cast<long long>(centiseconds % 100));
    return text;
}

std::string continuationPrompt(int line) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d  ", line);
    return text;
}

} // namespace

int InteractiveConsole::run(LineSource& terminal) {
    if (readFrom(terminal, Place{}) == After::GoOn)
        leave("COMMIT");
    return commitFailed_ ? 1 : 0;
}

InteractiveConsole::After InteractiveConsole::readFrom(LineSource& source, const Place& place) {
    std::string pending;
    int pendingLines = 0;
    int firstLine = 0;
    int lineNumber = 0;
    for (;;) {
        LineSource::Line line =
            source.read(pending.empty() ? "SQL> " : continuationPrompt(pendingLines + 1));
        if (line.kind == LineSource::Line::Kind::Abandoned) {
            pending.clear();
            pendingLines = 0;
            continue;
        }
        if (line.kind == LineSource::Line::Kind::End) {
            // A script may end in a statement without its ";"; the terminal's Ctrl-D drops it.
            if (!place.name.empty() && !trimmed(pending).empty())
                reportError("the script ended inside a statement; it was not run", place,
                            firstLine);
            return After::GoOn;
        }
        ++lineNumber;
        if (pending.empty()) {
            if (trimmed(line.text).empty())
                continue;
            if (const auto after = tryCommand(line.text, place)) {
                source.remember(line.text);
                if (*after == After::Leave)
                    return After::Leave;
                continue;
            }
            firstLine = lineNumber;
        }
        pending += line.text + '\n';
        ++pendingLines;
        std::istringstream text(pending);
        ScriptReader reader(text);
        std::optional<ScriptStatement> statement;
        try {
            statement = reader.next();
        } catch (const ScriptReader::Unterminated&) {
            continue;
        }
        source.remember(pending.substr(0, pending.size() - 1));
        pending.clear();
        pendingLines = 0;
        if (statement)
            runStatement(*statement, place, firstLine + statement->line - 1);
    }
}

std::optional<InteractiveConsole::After> InteractiveConsole::tryCommand(const std::string& line,
                                                                        const Place& place) {
    const std::string text = trimmed(line);
    if (text.starts_with("@"))
        return text.starts_with("@@") ? runScriptFile(argumentAfter(text, 2), place, true)
                                      : runScriptFile(argumentAfter(text, 1), place, false);
    const std::size_t wordEnd = std::min(text.find_first_of(" \t;"), text.size());
    const std::string word = upperAscii(text.substr(0, wordEnd));
    const std::string argument = argumentAfter(text, wordEnd);
    try {
        if (word == "EXIT" || word == "QUIT") {
            const std::string how = upperAscii(argument);
            if (how.empty() || how == "COMMIT")
                return leave("COMMIT");
            if (how == "ROLLBACK")
                return leave("ROLLBACK");
            throw CommandError(word + " takes COMMIT or ROLLBACK, not \"" + argument + "\"");
        }
        if (word == "DESC" || word == "DESCRIBE") {
            if (argument.empty())
                throw CommandError("DESCRIBE needs a table name");
            output_.write(describeTable(session_, argument) + "\n");
            return After::GoOn;
        }
        if (word == "START")
            return runScriptFile(argument, place, false);
        if (word == "SPOOL") {
            output_.spool(argument);
            return After::GoOn;
        }
        // SET TRANSACTION, SET ROLE and SET CONSTRAINTS are SQL.
        const std::string setting = upperAscii(argument.substr(0, argument.find_first_of(" \t")));
        if (word == "SET" && setting != "TRANSACTION" && setting != "ROLE" &&
            !setting.starts_with("CONSTRAINT")) {
            settings_.set(argument);
            return After::GoOn;
        }
    } catch (const std::exception& error) {
        reportError(error.what(), place, 0);
        return After::GoOn;
    }
    return std::nullopt;
}

InteractiveConsole::After InteractiveConsole::runScriptFile(const std::string& argument,
                                                            const Place& place, bool besideCaller) {
    std::string name = argument;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (name.empty()) {
        reportError("@ needs the name of a script", place, 0);
        return After::GoOn;
    }
    if (place.depth >= maxScriptDepth) {
        reportError("scripts nest deeper than " + std::to_string(maxScriptDepth) + "; @" + name +
                        " was not run",
                    place, 0);
        return After::GoOn;
    }
    std::filesystem::path file = name;
    if (besideCaller && file.is_relative() && !place.folder.empty())
        file = place.folder / file;
    // As Oracle consoles do, a name without an extension also finds NAME.sql.
    if (!std::filesystem::exists(file) && !file.has_extension())
        file += ".sql";
    if (std::filesystem::is_directory(file)) {
        reportError(file.string() + " is a folder, not a script", place, 0);
        return After::GoOn;
    }
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        reportError("cannot open the script " + file.string(), place, 0);
        return After::GoOn;
    }
    FileLines lines(input);
    const Place inner{file.string(), file.parent_path(), place.depth + 1};
    const After after = readFrom(lines, inner);
    if (input.bad())
        reportError("reading stopped by an input error", inner, 0);
    return after;
}

void InteractiveConsole::runStatement(const ScriptStatement& statement, const Place& place,
                                      int line) {
    const auto started = std::chrono::steady_clock::now();
    try {
        if (statement.returnsRows()) {
            printQuery(statement.text);
        } else {
            session_.execute(statement.text);
            if (const auto feedback =
                    statementFeedback(statement.text, session_.rowsChanged(), settings_.feedback))
                output_.write("\n" + *feedback + "\n\n");
        }
    } catch (const std::exception& error) {
        reportError(error.what(), place, line);
    }
    if (settings_.timing)
        output_.write(elapsed(std::chrono::steady_clock::now() - started));
}

void InteractiveConsole::printQuery(const std::string& text) {
    const std::unique_ptr<embedded::ResultCursor> cursor = session_.query(text);
    std::int64_t count = 0;
    std::vector<ResultRow> page;
    ResultRow row;
    bool more = true;
    while (more) {
        page.clear();
        while (page.size() < rowsPerPage && (more = cursor->fetch(row)))
            page.push_back(std::move(row));
        if (!page.empty())
            output_.write("\n" + layOutRows(cursor->columnNames(), page, settings_));
        count += static_cast<std::int64_t>(page.size());
    }
    if (const auto feedback = queryFeedback(count, settings_.feedback))
        output_.write("\n" + *feedback + "\n\n");
    else if (count > 0)
        output_.write("\n");
}

void InteractiveConsole::reportError(const std::string& message, const Place& place, int line) {
    std::string where;
    if (!place.name.empty())
        where = place.name + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
    output_.write("ERROR:\n" + where + message + "\n\n");
}

InteractiveConsole::After InteractiveConsole::leave(const std::string& how) {
    try {
        session_.execute(how);
    } catch (const std::exception& error) {
        commitFailed_ = true;
        output_.write("ERROR:\n" + std::string(error.what()) + "\n");
    }
    return After::Leave;
}

} // namespace dbupdate::sql
