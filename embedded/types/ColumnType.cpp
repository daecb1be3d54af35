// An Oracle column datatype and the values the dictionary shows for it.
#include "ColumnType.h"

namespace dbupdate::embedded {

std::string ColumnType::dataType() const {
    switch (kind) {
    case Kind::Number:
        return "NUMBER";
    case Kind::Float:
        return "FLOAT";
    case Kind::BinaryFloat:
        return "BINARY_FLOAT";
    case Kind::BinaryDouble:
        return "BINARY_DOUBLE";
    case Kind::Date:
        return "DATE";
    case Kind::NVarchar2:
        return "NVARCHAR2";
    case Kind::Varchar2:
        return "VARCHAR2";
    case Kind::NChar:
        return "NCHAR";
    case Kind::Char:
        return "CHAR";
    case Kind::LongRaw:
        return "LONG RAW";
    case Kind::Long:
        return "LONG";
    }
    return "NUMBER";
}

int ColumnType::dataLength() const {
    switch (kind) {
    case Kind::Number:
    case Kind::Float:
        return 22;
    case Kind::BinaryFloat:
        return 4;
    case Kind::BinaryDouble:
        return 8;
    case Kind::Date:
        return 7;
    case Kind::NVarchar2:
    case Kind::NChar:
        return 2 * length; // AL16UTF16: two bytes per character
    case Kind::Varchar2:
    case Kind::Char:
        return charSemantics ? 4 * length : length; // AL32UTF8: up to four bytes
    case Kind::LongRaw:
    case Kind::Long:
        return 0;
    }
    return 0;
}

std::optional<int> ColumnType::dataPrecision() const {
    return isDecimal() ? precision : std::nullopt;
}

std::optional<int> ColumnType::dataScale() const {
    return kind == Kind::Number ? scale : std::nullopt;
}

int ColumnType::charLength() const {
    return isText() ? length : 0;
}

std::optional<std::string> ColumnType::charUsed() const {
    if (!isText())
        return std::nullopt;
    return charSemantics ? "C" : "B";
}

ColumnType ColumnType::fromDictionary(const std::string& dataType, int dataLength,
                                      std::optional<int> precision, std::optional<int> scale,
                                      int charLength, const std::optional<std::string>& charUsed) {
    ColumnType type;
    if (dataType == "FLOAT") {
        type.kind = Kind::Float;
        type.precision = precision;
    } else if (dataType == "BINARY_FLOAT") {
        type.kind = Kind::BinaryFloat;
    } else if (dataType == "BINARY_DOUBLE") {
        type.kind = Kind::BinaryDouble;
    } else if (dataType == "DATE") {
        type.kind = Kind::Date;
    } else if (dataType == "NVARCHAR2" || dataType == "NCHAR") {
        type.kind = dataType == "NCHAR" ? Kind::NChar : Kind::NVarchar2;
        type.length = charLength;
        type.charSemantics = true;
    } else if (dataType == "VARCHAR2" || dataType == "CHAR") {
        type.kind = dataType == "CHAR" ? Kind::Char : Kind::Varchar2;
        type.charSemantics = charUsed == "C";
        type.length = type.charSemantics ? charLength : dataLength;
    } else if (dataType == "LONG RAW") {
        type.kind = Kind::LongRaw;
    } else if (dataType == "LONG") {
        type.kind = Kind::Long;
    } else {
        type.kind = Kind::Number;
        type.precision = precision;
        type.scale = scale;
    }
    return type;
}

std::string ColumnType::conversionArguments() const {
    auto number = [](std::optional<int> value) {
        return value ? std::to_string(*value) : std::string{"NULL"};
    };
    switch (kind) {
    case Kind::Number:
        return "'N'," + number(precision) + "," + number(scale);
    case Kind::Float:
        return "'F'," + number(precision) + ",NULL";
    case Kind::BinaryFloat:
        return "'b',NULL,NULL";
    case Kind::BinaryDouble:
        return "'d',NULL,NULL";
    case Kind::Date:
        return "'D',NULL,NULL";
    case Kind::NVarchar2:
    case Kind::Varchar2:
    case Kind::NChar:
    case Kind::Char: {
        // Text: the code tells characters from bytes; the second size is the length that
        // CHAR and NCHAR pad to.
        const std::string size = std::to_string(length);
        return std::string(charSemantics ? "'C'," : "'B',") + size + "," +
               (isBlankPadded() ? size : std::string{"NULL"});
    }
    case Kind::LongRaw:
        return "'R',NULL,NULL";
    case Kind::Long:
        return "'L',NULL,NULL";
    }
    return "'N',NULL,NULL";
}

} // namespace dbupdate::embedded
