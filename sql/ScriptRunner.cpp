// Sends a script's statements to an embedded database session and prints rows and errors.
#include "ScriptRunner.h"

#include "embedded/ResultCursor.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace dbupdate::sql {

namespace {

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
    if (statement.returnsRows())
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
