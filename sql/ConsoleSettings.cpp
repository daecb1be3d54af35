// The settings SET changes on the interactive console, and the SET command that changes them.
#include "ConsoleSettings.h"

#include "CommandError.h"
#include "StatementWords.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace dbupdate::sql {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// True when `word` is `name` shortened to no fewer than `shortest` letters.
bool abbreviates(const std::string& word, const std::string& name, std::size_t shortest) {
    return word.size() >= shortest && word.size() <= name.size() && name.starts_with(word);
}

bool onOff(const std::string& option, const std::string& value) {
    const std::string word = upperAscii(value);
    if (word == "ON")
        return true;
    if (word == "OFF")
        return false;
    throw CommandError("SET " + option + " takes ON or OFF, not \"" + value + "\"");
}

std::optional<int> wholeNumber(const std::string& text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace

void ConsoleSettings::set(const std::string& arguments) {
    const std::string text = trimmed(arguments);
    const auto nameEnd = std::min(text.find_first_of(" \t"), text.size());
    const std::string name = upperAscii(text.substr(0, nameEnd));
    std::string value = trimmed(text.substr(nameEnd));
    if (name.empty())
        throw CommandError("SET needs a setting: FEEDBACK, HEADING, LINESIZE, NULL or TIMING");
    if (abbreviates(name, "NULL", 4)) {
        // The text may be quoted to keep blanks; a missing value shows NULL as nothing.
        if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        nullText = value;
        return;
    }
    if (value.empty())
        throw CommandError("SET " + name + " needs a value");
    if (abbreviates(name, "FEEDBACK", 4)) {
        const std::string word = upperAscii(value);
        if (word == "ON")
            feedback = 1;
        else if (word == "OFF")
            feedback = 0;
        else if (const auto rows = wholeNumber(value); rows && *rows >= 0)
            feedback = *rows;
        else
            throw CommandError("SET FEEDBACK takes ON, OFF or a number of rows, not \"" + value +
                               "\"");
    } else if (abbreviates(name, "HEADING", 3)) {
        heading = onOff("HEADING", value);
    } else if (abbreviates(name, "LINESIZE", 3)) {
        const auto size = wholeNumber(value);
        if (!size || *size < 1 || *size > maxLineSize)
            throw CommandError("SET LINESIZE takes a number from 1 to " +
                               std::to_string(maxLineSize) + ", not \"" + value + "\"");
        lineSize = *size;
    } else if (abbreviates(name, "TIMING", 4)) {
        timing = onOff("TIMING", value);
    } else {
        throw CommandError("unknown SET option \"" + name +
                           "\": FEEDBACK, HEADING, LINESIZE, NULL and TIMING are known");
    }
}

} // namespace dbupdate::sql
