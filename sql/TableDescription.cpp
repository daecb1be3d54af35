// DESCRIBE: a table's columns with their NOT NULL and types, laid out as Oracle consoles do.
#include "TableDescription.h"

#include "CommandError.h"
#include "ResultTable.h"
#include "embedded/ResultCursor.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <optional>

namespace dbupdate::sql {

namespace {

// The widths Oracle consoles give the Name and Null? columns and the type's underline.
constexpr std::size_t nameWidth = 41;
constexpr std::size_t nullWidth = 8;
constexpr std::size_t typeWidth = 28;

// One name of DESCRIBE's argument as the dictionary holds it: a quoted name as written,
// another upper case. Only the characters a name may hold get through, since the name ends up
// in a query's text.
std::string dictionaryName(const QString& part, const std::string& whole) {
    static const QRegularExpression quoted(QStringLiteral(R"re(^"([^"\x00]{1,128})"$)re"));
    static const QRegularExpression plain(QStringLiteral(R"re(^[\p{L}][\p{L}\p{N}_$#]{0,127}$)re"));
    if (const auto match = quoted.match(part); match.hasMatch())
        return match.captured(1).toStdString();
    if (plain.match(part).hasMatch())
        return part.toUpper().toStdString();
    throw CommandError("\"" + whole + "\" is not a table name DESCRIBE can take");
}

std::string literal(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width - std::min(width, displayWidth(text)), ' ');
}

} // namespace

std::string describedType(const std::string& dataType, const std::string& dataLength,
                          const std::string& precision, const std::string& scale,
                          const std::string& charLength, const std::string& charUsed) {
    if (dataType == "NUMBER") {
        if (precision.empty())
            return scale == "0" ? "NUMBER(38)" : "NUMBER";
        if (scale.empty() || scale == "0")
            return "NUMBER(" + precision + ")";
        return "NUMBER(" + precision + "," + scale + ")";
    }
    if (dataType == "FLOAT")
        return precision.empty() ? "FLOAT" : "FLOAT(" + precision + ")";
    if (dataType == "NVARCHAR2" || dataType == "NCHAR")
        return dataType + "(" + charLength + ")";
    if (dataType == "VARCHAR2" || dataType == "CHAR")
        return charUsed == "C" ? dataType + "(" + charLength + " CHAR)"
                               : dataType + "(" + dataLength + ")";
    if (dataType == "RAW")
        return "RAW(" + dataLength + ")";
    return dataType;
}

std::string describeTable(embedded::Session& session, const std::string& name) {
    const QString argument = QString::fromUtf8(name).trimmed();
    static const QRegularExpression parts(
        QStringLiteral(R"re(^("[^"]*"|[^".]+)(?:\.("[^"]*"|[^".]+))?$)re"));
    const auto match = parts.match(argument);
    if (!match.hasMatch())
        throw CommandError("\"" + name + "\" is not a table name DESCRIBE can take");
    std::string owner = session.user();
    std::string table = dictionaryName(match.captured(1), name);
    if (match.hasCaptured(2)) {
        owner = table;
        table = dictionaryName(match.captured(2), name);
    }
    const auto cursor = session.query(
        "SELECT COLUMN_NAME, NULLABLE, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, "
        "CHAR_LENGTH, CHAR_USED FROM ALL_TAB_COLUMNS WHERE OWNER = " +
        literal(owner) + " AND TABLE_NAME = " + literal(table) + " ORDER BY COLUMN_ID");
    struct Described {
        std::string name, nullable, type;
    };
    std::vector<Described> columns;
    std::vector<std::optional<std::string>> row;
    const auto text = [&row](std::size_t i) { return row[i].value_or(""); };
    while (cursor->fetch(row))
        columns.push_back({text(0), text(1) == "N" ? "NOT NULL" : "",
                           describedType(text(2), text(3), text(4), text(5), text(6), text(7))});
    if (columns.empty())
        throw CommandError("ORA-04043: object " + name + " does not exist");
    std::size_t width = nameWidth;
    for (const auto& column : columns)
        width = std::max(width, displayWidth(column.name));
    std::string out = " " + padded("Name", width) + " " + padded("Null?", nullWidth) + " Type\n";
    out += " " + std::string(width, '-') + " " + std::string(nullWidth, '-') + " " +
           std::string(typeWidth, '-') + "\n";
    for (const auto& column : columns) {
        std::string line = " " + padded(column.name, width) + " " +
                           padded(column.nullable, nullWidth) + " " + column.type;
        out += line + "\n";
    }
    return out;
}

} // namespace dbupdate::sql
