// Line editing and a history kept across sessions, for the console on a terminal.
#pragma once

#include "LineSource.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace dbupdate::sql {

// Reads standard input's terminal with line editing. Ctrl-C while typing abandons the line
// instead of ending the process. Statements handed to remember() go into the history, and
// into `historyFile` (owner-only) when one is given, except those that hold a password.
class LineEditor : public LineSource {
public:
    // Problems with the history file are told on `warnings`; editing works without it.
    LineEditor(std::optional<std::filesystem::path> historyFile, std::ostream& warnings);
    ~LineEditor() override;
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    Line read(const std::string& prompt) override;
    void remember(const std::string& lines) override;

    // True when `statement` may set a password (it holds the word IDENTIFIED, as IDENTIFIED BY
    // does), so that no history may keep it.
    static bool holdsPassword(const std::string& statement);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dbupdate::sql
