// Sends a script's statements to an embedded database session and prints rows and errors.
#include "ScriptRunner.h"

#include "embedded/ResultCursor.h"

#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace dbupdate::sql {

namespace {

// A query may open with parentheses or a /* comment */; either way its rows are printed.
bool returnsRows(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == '(') {
            ++at;
        } else if (text.compare(at, 2, "/*") == 0) {
            const auto end = text.find("*/", at + 2);
            at = end == std::string::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    std::string word;
    for (; at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])); ++at)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
    return word == "SELECT" || word == "WITH";
}

void printField(std::ostream& out, const std::string& value) {
    for (const char c : value) {
        switch (c) {
        case '\\':
            out << "\\\\";
            break;
        case '\t':
            out << "\\t";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        default:
            out << c;
        }
    }
}

template <typename Fields, typename Print>
void printLine(std::ostream& out, const Fields& fields, Print print) {
    bool first = true;
    for (const auto& field : fields) {
        if (!first)
            out << '\t';
        first = false;
        print(field);
    }
    out << '\n';
}

} // namespace

int ScriptRunner::run(ScriptReader& reader, const std::string& source, bool continueAfterError) {
    int failed = 0;
    for (;;) {
        std::optional<ScriptStatement> statement;
        try {
            statement = reader.next();
        } catch (const ScriptReader::Unterminated& error) {
            errors_ << source << ':' << error.line() << ": " << error.what() << std::endl;
            return failed + 1;
        }
        if (!statement)
            return failed;
        try {
            runStatement(*statement);
        } catch (const std::exception& error) {
            rows_.flush();
            errors_ << source << ':' << statement->line << ": " << error.what() << std::endl;
            ++failed;
            if (!continueAfterError)
                return failed;
        }
    }
}

void ScriptRunner::runStatement(const ScriptStatement& statement) {
    if (returnsRows(statement.text))
        printQuery(statement.text);
    else
        session_.execute(statement.text);
}

void ScriptRunner::printQuery(const std::string& text) {
    const std::unique_ptr<embedded::ResultCursor> cursor = session_.query(text);
    printLine(rows_, cursor->columnNames(),
              [this](const std::string& name) { printField(rows_, name); });
    std::vector<std::optional<std::string>> row;
    while (cursor->fetch(row))
        printLine(rows_, row, [this](const std::optional<std::string>& value) {
            if (value)
                printField(rows_, *value);
        });
    rows_.flush();
}

} // namespace dbupdate::sql
