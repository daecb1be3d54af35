// Query rows laid out in aligned columns under headings and underlines, as on a terminal.
#include "ResultTable.h"

#include <algorithm>
#include <regex>

namespace dbupdate::sql {

namespace {

bool isNumber(const std::string& value) {
    static const std::regex number(R"(-?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?)");
    return std::regex_match(value, number);
}

struct Column {
    std::size_t width = 0;
    bool right = false;
};

// The first column of each output line a row is broken into.
std::vector<std::size_t> lineStarts(const std::vector<Column>& columns, std::size_t lineSize) {
    std::vector<std::size_t> starts;
    std::size_t used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (starts.empty() || used + 1 + columns[i].width > lineSize) {
            starts.push_back(i);
            used = columns[i].width;
        } else {
            used += 1 + columns[i].width;
        }
    }
    return starts;
}

std::string padded(const std::string& text, const Column& column) {
    const std::string blanks(column.width - std::min(column.width, displayWidth(text)), ' ');
    return column.right ? blanks + text : text + blanks;
}

void dropTrailingBlanks(std::string& line) {
    line.erase(line.find_last_not_of(' ') + 1);
}

// One record over its output lines: `cell(i)` gives column i's text.
template <typename Cell>
void appendRecord(std::string& out, const std::vector<Column>& columns,
                  const std::vector<std::size_t>& starts, Cell cell) {
    for (std::size_t part = 0; part < starts.size(); ++part) {
        const std::size_t end = part + 1 < starts.size() ? starts[part + 1] : columns.size();
        std::string line;
        for (std::size_t i = starts[part]; i < end; ++i) {
            if (i > starts[part])
                line += ' ';
            line += padded(cell(i), columns[i]);
        }
        dropTrailingBlanks(line);
        out += line + '\n';
    }
}

} // namespace

std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string layOutRows(const std::vector<std::string>& headings, const std::vector<ResultRow>& rows,
                       const ConsoleSettings& settings) {
    std::vector<Column> columns(headings.size());
    for (std::size_t i = 0; i < headings.size(); ++i) {
        Column& column = columns[i];
        column.width = settings.heading ? displayWidth(headings[i]) : 0;
        bool anyValue = false;
        bool allNumbers = true;
        for (const auto& row : rows) {
            const std::optional<std::string>& value = row[i];
            column.width = std::max(column.width, displayWidth(value ? *value : settings.nullText));
            if (value) {
                anyValue = true;
                allNumbers = allNumbers && isNumber(*value);
            }
        }
        column.right = anyValue && allNumbers;
    }
    const auto starts = lineStarts(columns, static_cast<std::size_t>(settings.lineSize));
    std::string out;
    if (settings.heading) {
        appendRecord(out, columns, starts, [&](std::size_t i) { return headings[i]; });
        appendRecord(out, columns, starts,
                     [&](std::size_t i) { return std::string(columns[i].width, '-'); });
    }
    for (const auto& row : rows)
        appendRecord(out, columns, starts,
                     [&](std::size_t i) { return row[i] ? *row[i] : settings.nullText; });
    return out;
}

} // namespace dbupdate::sql
