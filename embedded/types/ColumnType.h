// An Oracle column datatype and the values the dictionary shows for it.
#pragma once

#include <optional>
#include <string>

namespace dbupdate::embedded {

// The largest lengths of Oracle's text types, as a definition may give them.
constexpr int maxVarchar2Bytes = 4000;
constexpr int maxCharBytes = 2000;
constexpr int maxNVarchar2Characters = 2000;
constexpr int maxNCharCharacters = 1000; // 2000 bytes of AL16UTF16

struct ColumnType {
    enum class Kind {
        Number,
        Float,
        BinaryFloat,
        BinaryDouble,
        Date,
        NVarchar2,
        Varchar2,
        NChar,
        Char,
        LongRaw,
        Long
    };

    Kind kind = Kind::Number;
    std::optional<int> precision; // decimal digits for NUMBER, binary bits for FLOAT
    std::optional<int> scale;
    int length = 0; // characters with character semantics (always for NVARCHAR2, NCHAR), else bytes
    bool charSemantics = false;

    bool operator==(const ColumnType&) const = default;

    // Dictionary values (USER_TAB_COLUMNS).
    std::string dataType() const;
    int dataLength() const;
    std::optional<int> dataPrecision() const;
    std::optional<int> dataScale() const;
    int charLength() const;
    std::optional<std::string> charUsed() const;

    bool isText() const {
        return kind == Kind::NVarchar2 || kind == Kind::Varchar2 || isBlankPadded();
    }
    // CHAR and NCHAR store their values padded with blanks to the length and compare them
    // with blank-padded semantics.
    bool isBlankPadded() const { return kind == Kind::NChar || kind == Kind::Char; }
    bool isNumeric() const {
        return kind == Kind::Number || kind == Kind::Float || kind == Kind::BinaryFloat ||
               kind == Kind::BinaryDouble;
    }
    // NUMBER and FLOAT hold exact decimals; BINARY_FLOAT and BINARY_DOUBLE IEEE values.
    bool isDecimal() const { return kind == Kind::Number || kind == Kind::Float; }
    bool isLong() const { return kind == Kind::LongRaw || kind == Kind::Long; }

    // The type back from its dictionary values, as Catalog stores them.
    static ColumnType fromDictionary(const std::string& dataType, int dataLength,
                                     std::optional<int> precision, std::optional<int> scale,
                                     int charLength, const std::optional<std::string>& charUsed);

    // The arguments of ora_put() after the value: code, first and second size argument.
    std::string conversionArguments() const;
};

} // namespace dbupdate::embedded
