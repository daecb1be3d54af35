// Parses the clauses CREATE TABLE and ALTER TABLE share: types, columns, constraints, storage.
#include "Parsers.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

using Kind = ColumnType::Kind;

constexpr int maxNumberPrecision = 38;
constexpr int maxFloatPrecision = 126;

int parseLength(TokenStream& tokens, int maximum) {
    tokens.expectSymbol("(");
    const std::size_t position = tokens.position();
    const std::int64_t length = tokens.integer();
    if (length == 0)
        throw EngineError(ErrorKind::ZeroLengthColumn, {}, position);
    if (length > maximum)
        throw EngineError(ErrorKind::LengthTooLong, {}, position);
    return static_cast<int>(length);
}

std::int64_t signedInteger(TokenStream& tokens) {
    const bool negative = tokens.acceptSymbol("-");
    const std::int64_t value = tokens.integer();
    return negative ? -value : value;
}

ColumnType numberType(TokenStream& tokens) {
    ColumnType type;
    type.kind = Kind::Number;
    if (!tokens.acceptSymbol("("))
        return type;
    if (tokens.acceptSymbol("*")) {
        type.precision = std::nullopt;
    } else {
        const std::size_t position = tokens.position();
        const std::int64_t precision = tokens.integer();
        if (precision < 1 || precision > maxNumberPrecision)
            throw EngineError(ErrorKind::NumericPrecisionRange, {}, position);
        type.precision = static_cast<int>(precision);
    }
    type.scale = 0;
    if (tokens.acceptSymbol(",")) {
        const std::size_t position = tokens.position();
        const std::int64_t scale = signedInteger(tokens);
        if (scale < -84 || scale > 127)
            throw EngineError(ErrorKind::NumericScaleRange, {}, position);
        type.scale = static_cast<int>(scale);
    }
    tokens.expectSymbol(")");
    return type;
}

ColumnType floatType(TokenStream& tokens, int defaultPrecision) {
    ColumnType type;
    type.kind = Kind::Float;
    type.precision = defaultPrecision;
    if (tokens.acceptSymbol("(")) {
        const std::size_t position = tokens.position();
        const std::int64_t precision = tokens.integer();
        if (precision < 1 || precision > maxFloatPrecision)
            throw EngineError(ErrorKind::FloatPrecisionRange, {}, position);
        type.precision = static_cast<int>(precision);
        tokens.expectSymbol(")");
    }
    return type;
}

// A size such as 64K; suffixes K, M, G, T as Oracle's size clause has them.
std::int64_t parseSize(TokenStream& tokens) {
    std::int64_t value = tokens.integer();
    const Token& suffix = tokens.peek();
    if (suffix.type == TokenType::Word && suffix.text.size() == 1) {
        const std::string units = "KMGT";
        const auto power = units.find(suffix.text[0]);
        if (power != std::string::npos) {
            tokens.next();
            for (std::size_t i = 0; i <= power; ++i)
                value *= 1024;
        }
    }
    return value;
}

void parseStorage(TokenStream& tokens, PhysicalAttributes& attributes) {
    tokens.expectSymbol("(");
    do {
        if (tokens.acceptKeyword("INITIAL")) {
            attributes.initialExtent = parseSize(tokens);
        } else if (tokens.acceptKeyword("MAXEXTENTS")) {
            attributes.maxExtentsGiven = true;
            if (tokens.acceptKeyword("UNLIMITED"))
                attributes.maxExtents = std::nullopt;
            else
                attributes.maxExtents = tokens.integer();
        } else if (tokens.acceptKeyword("NEXT")) {
            parseSize(tokens);
        } else if (tokens.acceptKeyword("MINEXTENTS") || tokens.acceptKeyword("PCTINCREASE")) {
            tokens.integer();
        } else {
            tokens.fail(ErrorKind::InvalidStorageOption);
        }
    } while (!tokens.isSymbol(")") && !tokens.atEnd());
    tokens.expectSymbol(")");
}

// What follows REFERENCES: the parent table and, optionally, its columns.
void parseReferences(TokenStream& tokens, ConstraintDefinition& constraint) {
    constraint.type = ConstraintDefinition::Type::ForeignKey;
    constraint.referencedTable = tokens.objectName(NameRole::Table);
    if (tokens.isSymbol("("))
        constraint.referencedColumns = parseNameList(tokens, NameRole::Column);
    if (tokens.acceptKeyword("ON")) {
        tokens.expectKeyword("DELETE");
        if (tokens.acceptKeyword("CASCADE")) {
            constraint.deleteRule = ConstraintDefinition::DeleteRule::Cascade;
        } else {
            tokens.expectKeyword("SET");
            tokens.expectKeyword("NULL");
            constraint.deleteRule = ConstraintDefinition::DeleteRule::SetNull;
        }
    }
}

// [ENABLE | DISABLE] [VALIDATE | NOVALIDATE] after a constraint.
void parseConstraintState(TokenStream& tokens, ConstraintDefinition& constraint) {
    std::optional<bool> validate;
    while (true) {
        if (tokens.acceptKeyword("ENABLE")) {
            constraint.enabled = true;
        } else if (tokens.acceptKeyword("DISABLE")) {
            constraint.enabled = false;
        } else if (tokens.acceptKeyword("VALIDATE")) {
            validate = true;
        } else if (tokens.acceptKeyword("NOVALIDATE")) {
            validate = false;
        } else {
            break;
        }
    }
    constraint.validated = validate.value_or(constraint.enabled);
}

// CHECK (condition), after CHECK.
void parseCheck(TokenStream& tokens, ConstraintDefinition& constraint) {
    constraint.type = ConstraintDefinition::Type::Check;
    tokens.expectSymbol("(");
    const std::size_t start = tokens.position();
    constraint.condition = parseCondition(tokens);
    constraint.conditionText = tokens.source(start, tokens.lastEnd());
    tokens.expectSymbol(")");
}

void parseInlineConstraint(TokenStream& tokens, ColumnDefinition& column) {
    ConstraintDefinition constraint;
    constraint.position = tokens.position();
    if (tokens.acceptKeyword("CONSTRAINT"))
        constraint.name = tokens.name(NameRole::Constraint);
    if (tokens.acceptKeyword("NOT")) {
        tokens.expectKeyword("NULL");
        constraint.type = ConstraintDefinition::Type::NotNull;
    } else if (!constraint.name && tokens.acceptKeyword("NULL")) {
        column.explicitNull = true;
        return;
    } else if (tokens.acceptKeyword("PRIMARY")) {
        tokens.expectKeyword("KEY");
        constraint.type = ConstraintDefinition::Type::PrimaryKey;
    } else if (tokens.acceptKeyword("UNIQUE")) {
        constraint.type = ConstraintDefinition::Type::Unique;
    } else if (tokens.acceptKeyword("REFERENCES")) {
        parseReferences(tokens, constraint);
    } else if (tokens.acceptKeyword("CHECK")) {
        parseCheck(tokens, constraint);
    } else {
        tokens.fail(ErrorKind::MissingKeyword);
    }
    parseConstraintState(tokens, constraint);
    constraint.columns.push_back(column.name);
    column.constraints.push_back(std::move(constraint));
}

bool startsInlineConstraint(const TokenStream& tokens) {
    for (auto word : {"CONSTRAINT", "NOT", "NULL", "PRIMARY", "UNIQUE", "REFERENCES", "CHECK"})
        if (tokens.isKeyword(word))
            return true;
    return false;
}

} // namespace

ColumnType parseColumnType(TokenStream& tokens) {
    const Token& token = tokens.peek();
    if (token.type != TokenType::Word)
        tokens.fail(ErrorKind::InvalidDatatype);
    const std::string word = token.text;
    const std::size_t position = token.position;
    tokens.next();
    ColumnType type;
    if (word == "NUMBER")
        return numberType(tokens);
    if (word == "NUMERIC" || word == "DECIMAL" || word == "DEC") {
        type = numberType(tokens);
        if (!type.precision)
            type.precision = maxNumberPrecision;
        if (!type.scale)
            type.scale = 0;
        return type;
    }
    if (word == "INTEGER" || word == "INT" || word == "SMALLINT") {
        type.kind = Kind::Number;
        type.scale = 0;
        return type;
    }
    if (word == "FLOAT")
        return floatType(tokens, maxFloatPrecision);
    if (word == "REAL") {
        type.kind = Kind::Float;
        type.precision = 63;
        return type;
    }
    if (word == "DOUBLE") {
        tokens.expectKeyword("PRECISION");
        type.kind = Kind::Float;
        type.precision = maxFloatPrecision;
        return type;
    }
    if (word == "BINARY_FLOAT" || word == "BINARY_DOUBLE") {
        type.kind = word == "BINARY_FLOAT" ? Kind::BinaryFloat : Kind::BinaryDouble;
        return type;
    }
    if (word == "DATE") {
        type.kind = Kind::Date;
        return type;
    }
    if (word == "NVARCHAR2") {
        type.kind = Kind::NVarchar2;
        type.charSemantics = true;
        type.length = parseLength(tokens, maxNVarchar2Characters);
        tokens.expectSymbol(")");
        return type;
    }
    if (word == "VARCHAR2" || word == "VARCHAR") {
        type.kind = Kind::Varchar2;
        type.length = parseLength(tokens, maxVarchar2Bytes);
        if (tokens.acceptKeyword("CHAR"))
            type.charSemantics = true;
        else
            tokens.acceptKeyword("BYTE");
        tokens.expectSymbol(")");
        return type;
    }
    // CHAR and NCHAR without a length hold one character.
    if (word == "NCHAR") {
        type.kind = Kind::NChar;
        type.charSemantics = true;
        type.length = 1;
        if (tokens.isSymbol("(")) {
            type.length = parseLength(tokens, maxNCharCharacters);
            tokens.expectSymbol(")");
        }
        return type;
    }
    if (word == "CHAR" || word == "CHARACTER") {
        type.kind = Kind::Char;
        type.length = 1;
        if (tokens.isSymbol("(")) {
            type.length = parseLength(tokens, maxCharBytes);
            if (tokens.acceptKeyword("CHAR"))
                type.charSemantics = true;
            else
                tokens.acceptKeyword("BYTE");
            tokens.expectSymbol(")");
        }
        return type;
    }
    if (word == "LONG") {
        type.kind = tokens.acceptKeyword("RAW") ? Kind::LongRaw : Kind::Long;
        return type;
    }
    throw EngineError(ErrorKind::InvalidDatatype, {}, position);
}

ColumnDefinition parseColumnDefinition(TokenStream& tokens) {
    ColumnDefinition column;
    column.name = tokens.name(NameRole::Column);
    column.type = parseColumnType(tokens);
    if (tokens.acceptKeyword("DEFAULT")) {
        const std::size_t begin = tokens.position();
        column.defaultValue = parseExpression(tokens);
        column.defaultText = tokens.sourceUntilNext(begin);
    }
    while (startsInlineConstraint(tokens))
        parseInlineConstraint(tokens, column);
    return column;
}

bool startsConstraint(const TokenStream& tokens) {
    return tokens.isKeyword("CONSTRAINT") ||
           (tokens.isKeyword("PRIMARY") && tokens.isKeyword("KEY", 1)) ||
           (tokens.isKeyword("FOREIGN") && tokens.isKeyword("KEY", 1)) ||
           (tokens.isKeyword("UNIQUE") && tokens.isSymbol("(", 1)) || tokens.isKeyword("CHECK");
}

ConstraintDefinition parseConstraint(TokenStream& tokens) {
    ConstraintDefinition constraint;
    constraint.position = tokens.position();
    if (tokens.acceptKeyword("CONSTRAINT"))
        constraint.name = tokens.name(NameRole::Constraint);
    if (tokens.acceptKeyword("PRIMARY")) {
        tokens.expectKeyword("KEY");
        constraint.type = ConstraintDefinition::Type::PrimaryKey;
        constraint.columns = parseNameList(tokens, NameRole::Column);
    } else if (tokens.acceptKeyword("UNIQUE")) {
        constraint.type = ConstraintDefinition::Type::Unique;
        constraint.columns = parseNameList(tokens, NameRole::Column);
    } else if (tokens.acceptKeyword("FOREIGN")) {
        tokens.expectKeyword("KEY");
        constraint.columns = parseNameList(tokens, NameRole::Column);
        tokens.expectKeyword("REFERENCES");
        parseReferences(tokens, constraint);
    } else if (tokens.acceptKeyword("CHECK")) {
        parseCheck(tokens, constraint);
    } else {
        tokens.fail(ErrorKind::MissingKeyword);
    }
    parseConstraintState(tokens, constraint);
    if (tokens.isKeyword("USING") || tokens.isKeyword("DEFERRABLE"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    return constraint;
}

std::vector<Identifier> parseNameList(TokenStream& tokens, NameRole role) {
    std::vector<Identifier> names;
    tokens.expectSymbol("(");
    do {
        names.push_back(tokens.name(role));
    } while (tokens.acceptSymbol(","));
    tokens.expectSymbol(")");
    return names;
}

PhysicalAttributes parsePhysicalAttributes(TokenStream& tokens) {
    PhysicalAttributes attributes;
    while (true) {
        if (tokens.acceptKeyword("TABLESPACE")) {
            attributes.tablespace = tokens.name(NameRole::Other);
        } else if (tokens.acceptKeyword("STORAGE")) {
            parseStorage(tokens, attributes);
        } else if (tokens.acceptKeyword("LOGGING")) {
            attributes.logging = true;
        } else if (tokens.acceptKeyword("NOLOGGING")) {
            attributes.logging = false;
        } else if (tokens.acceptKeyword("PCTFREE") || tokens.acceptKeyword("PCTUSED") ||
                   tokens.acceptKeyword("INITRANS") || tokens.acceptKeyword("MAXTRANS")) {
            tokens.integer();
        } else {
            return attributes;
        }
    }
}

} // namespace dbupdate::embedded
