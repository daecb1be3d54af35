// The types the columns of a view, or of a table created AS SELECT, take from the select items
// of its query.
#include "ViewColumnTypes.h"

#include "embedded/error/EngineError.h"
#include "embedded/types/DateFormat.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

using Kind = ColumnType::Kind;
using Form = BoundExpr::Form;

// TO_CHAR of a number without a model, and a number met by text, as Oracle sizes them.
constexpr int numberTextLength = 40;
// A date as the engine writes it without a model: YYYY-MM-DD HH24:MI:SS.
constexpr int dateTextLength = 19;
constexpr int userNameLength = 30;
constexpr int timeZoneTextLength = 75;
constexpr int sysContextLength = 256;

ColumnType typeOfKind(Kind kind) {
    ColumnType type;
    type.kind = kind;
    return type;
}

ColumnType textType(Kind kind, int length, bool charSemantics = false) {
    ColumnType type;
    type.kind = kind;
    type.length = length;
    type.charSemantics = charSemantics || kind == Kind::NVarchar2 || kind == Kind::NChar;
    return type;
}

// What a NULL is: a text of no length.
ColumnType nullType() {
    return textType(Kind::Varchar2, 0);
}

bool isNull(const ColumnType& type) {
    return type.isText() && type.length == 0;
}

bool isNational(const ColumnType& type) {
    return type.kind == Kind::NVarchar2 || type.kind == Kind::NChar;
}

// The longest text each kind holds, in its length's unit.
int longest(Kind kind, bool charSemantics) {
    switch (kind) {
    case Kind::NVarchar2:
        return maxNVarchar2Characters;
    case Kind::NChar:
        return maxNCharCharacters;
    case Kind::Char:
        return charSemantics ? maxCharBytes / 4 : maxCharBytes;
    default:
        return charSemantics ? maxVarchar2Bytes / 4 : maxVarchar2Bytes;
    }
}

ColumnType capped(ColumnType type) {
    type.length = std::min(type.length, longest(type.kind, type.charSemantics));
    return type;
}

ColumnType varying(ColumnType type) {
    if (type.kind == Kind::Char)
        type.kind = Kind::Varchar2;
    else if (type.kind == Kind::NChar)
        type.kind = Kind::NVarchar2;
    return type;
}

// A value as text, as Oracle's implicit conversion writes it.
ColumnType asText(const ColumnType& type) {
    if (type.isText())
        return type;
    if (type.kind == Kind::Date)
        return textType(Kind::Varchar2, dateTextLength);
    return textType(Kind::Varchar2, numberTextLength);
}

// Texts side by side (||): their lengths added, in characters when either counts them (a
// length in bytes holds no more characters than bytes); CHAR only when all are.
ColumnType joinedTexts(const std::vector<ColumnType>& parts) {
    bool national = false;
    bool padded = true;
    bool characters = false;
    int length = 0;
    for (const ColumnType& part : parts) {
        national |= isNational(part);
        padded &= part.isBlankPadded() || isNull(part);
        characters |= part.charSemantics;
        length += part.length;
    }
    const Kind kind = national ? (padded ? Kind::NChar : Kind::NVarchar2)
                               : (padded ? Kind::Char : Kind::Varchar2);
    return capped(textType(kind, length, characters));
}

// The type that holds the values of both: a NULL takes the other's; texts the longer length.
ColumnType common(const ColumnType& first, const ColumnType& second) {
    if (isNull(first))
        return second;
    if (isNull(second) || first == second)
        return first;
    if (first.isNumeric() && second.isNumeric())
        return typeOfKind(Kind::Number);
    if (first.kind == Kind::Date && second.kind == Kind::Date)
        return first;
    const ColumnType left = asText(first);
    const ColumnType right = asText(second);
    const bool national = isNational(left) || isNational(right);
    const bool padded = left.isBlankPadded() && right.isBlankPadded();
    const Kind kind = national ? (padded ? Kind::NChar : Kind::NVarchar2)
                               : (padded ? Kind::Char : Kind::Varchar2);
    return capped(textType(kind, std::max(left.length, right.length),
                           left.charSemantics || right.charSemantics));
}

std::optional<ColumnType> typeOf(const BoundExpr& expr, const std::vector<Binding>& bindings);

std::optional<ColumnType> commonOf(const std::vector<const BoundExpr*>& values,
                                   const std::vector<Binding>& bindings) {
    std::optional<ColumnType> result;
    for (const BoundExpr* value : values) {
        const auto type = typeOf(*value, bindings);
        if (!type)
            return std::nullopt;
        result = result ? common(*result, *type) : *type;
    }
    return result;
}

const std::string* literalText(const BoundExpr& expr, const std::vector<Binding>& bindings) {
    if (expr.form != Form::Literal)
        return nullptr;
    return std::get_if<std::string>(&bindings.at(expr.binding));
}

std::optional<int> literalCount(const BoundExpr& expr, const std::vector<Binding>& bindings) {
    if (expr.form != Form::Literal)
        return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&bindings.at(expr.binding)))
        if (*integer > 0)
            return static_cast<int>(std::min<std::int64_t>(*integer, maxVarchar2Bytes));
    return std::nullopt;
}

// The longest text a date model writes: the widest month and day names, two-digit fields.
std::optional<int> dateModelLength(const std::string& model) {
    int length = 0;
    try {
        for (const DateTime& sample :
             {DateTime{2023, 9, 27, 23, 59, 59}, DateTime{2023, 12, 27, 23, 59, 59}})
            length = std::max(length, static_cast<int>(formatDate(sample, model).size()));
    } catch (const EngineError&) {
        return std::nullopt;
    }
    return length;
}

std::optional<ColumnType> toCharType(const BoundExpr& expr, const std::vector<Binding>& bindings) {
    const BoundExpr& value = expr.args[0];
    const std::string* model = expr.args.size() > 1 ? literalText(expr.args[1], bindings) : nullptr;
    if (value.kind == ValueKind::Text)
        return typeOf(value, bindings);
    if (expr.args.size() == 1)
        return value.kind == ValueKind::Date ? textType(Kind::Varchar2, dateTextLength)
                                             : textType(Kind::Varchar2, numberTextLength);
    if (!model)
        return std::nullopt;
    if (value.kind == ValueKind::Date) {
        const auto length = dateModelLength(*model);
        if (!length)
            return std::nullopt;
        return capped(textType(Kind::Varchar2, *length));
    }
    // A number model writes a digit or symbol per element, and a sign.
    return capped(textType(Kind::Varchar2, static_cast<int>(model->size()) + 1));
}

std::optional<ColumnType> scalarType(const BoundExpr& expr, const std::vector<Binding>& bindings) {
    const std::string_view name = expr.signature->name;
    if (name == "TO_CHAR")
        return toCharType(expr, bindings);
    if (name == "SYS_CONTEXT")
        return textType(Kind::Varchar2, sysContextLength);
    if (expr.signature->result != ValueKind::Text)
        return std::nullopt;
    auto subject = typeOf(expr.args[0], bindings);
    if (!subject)
        return std::nullopt;
    const ColumnType text = asText(*subject);
    if (name == "UPPER" || name == "LOWER" || name == "INITCAP")
        return text;
    if (name == "LPAD" || name == "RPAD") {
        // Padded or cut to that many characters.
        const auto count = literalCount(expr.args[1], bindings);
        if (!count)
            return std::nullopt;
        return capped(textType(isNational(text) ? Kind::NVarchar2 : Kind::Varchar2, *count, true));
    }
    if (name == "REPLACE" && expr.args.size() == 3)
        return capped(textType(isNational(text) ? Kind::NVarchar2 : Kind::Varchar2,
                               maxVarchar2Bytes, text.charSemantics));
    // SUBSTR, the trims, REPLACE of nothing, TRANSLATE: no longer than the text they take.
    return varying(text);
}

std::optional<ColumnType> formType(const BoundExpr& expr, const std::vector<Binding>& bindings) {
    std::vector<const BoundExpr*> args;
    for (const auto& arg : expr.args)
        args.push_back(&arg);
    switch (expr.form) {
    case Form::Null:
        return nullType();
    case Form::Literal:
        if (const std::string* text = literalText(expr, bindings))
            if (expr.kind == ValueKind::Text)
                return capped(textType(Kind::Char, static_cast<int>(text->size())));
        return std::nullopt;
    case Form::Column:
        if (expr.column->type)
            return expr.column->type;
        if (expr.column->query)
            return selectedColumnType(*expr.column->query, expr.column->item, bindings).type;
        return std::nullopt;
    case Form::User:
        return textType(Kind::Varchar2, userNameLength);
    case Form::SessionTimeZone:
        return textType(Kind::Varchar2, timeZoneTextLength);
    case Form::DbTimeZone:
        return textType(Kind::Varchar2, 6);
    case Form::Concat: {
        std::vector<ColumnType> parts;
        for (const BoundExpr* arg : args) {
            const auto part = typeOf(*arg, bindings);
            if (!part)
                return std::nullopt;
            parts.push_back(asText(*part));
        }
        return joinedTexts(parts);
    }
    case Form::Aggregate:
        if (expr.op == "MAX" || expr.op == "MIN")
            return typeOf(expr.args[0], bindings);
        return std::nullopt;
    case Form::Nvl: {
        // The first one's datatype, VARCHAR2 for a text.
        const auto type = commonOf(args, bindings);
        return type ? std::optional(varying(*type)) : std::nullopt;
    }
    case Form::Nvl2:
        return commonOf({args[1], args[2]}, bindings);
    case Form::Coalesce:
        return commonOf(args, bindings);
    case Form::Extreme: {
        const auto type = commonOf(args, bindings);
        return type ? std::optional(varying(*type)) : std::nullopt;
    }
    case Form::Decode: {
        std::vector<const BoundExpr*> results;
        for (std::size_t i = 2; i < args.size(); i += 2)
            results.push_back(args[i]);
        if (expr.hasElse)
            results.push_back(args.back());
        const auto type = commonOf(results, bindings);
        return type ? std::optional(varying(*type)) : std::nullopt;
    }
    case Form::Case: {
        const std::size_t first = expr.simple ? 1 : 0;
        std::vector<const BoundExpr*> results;
        for (std::size_t i = first + 1; i < args.size() - (expr.hasElse ? 1 : 0); i += 2)
            results.push_back(args[i]);
        if (expr.hasElse)
            results.push_back(args.back());
        return commonOf(results, bindings);
    }
    case Form::Subquery:
        return selectedColumnType(*expr.query, expr.item, bindings).type;
    case Form::Scalar:
        return scalarType(expr, bindings);
    case Form::Cast:
        return expr.castType;
    default:
        return std::nullopt;
    }
}

// The type of a value, agreeing with the kind the binder gave it: a number, a date, or the
// text of whatever it converts.
std::optional<ColumnType> typeOf(const BoundExpr& expr, const std::vector<Binding>& bindings) {
    auto type = formType(expr, bindings);
    switch (expr.kind) {
    case ValueKind::Number:
        if (!type || !type->isNumeric() || expr.readAsNumber)
            return typeOfKind(Kind::Number);
        return type;
    case ValueKind::Date:
        return typeOfKind(Kind::Date);
    case ValueKind::Text:
        return type ? std::optional(asText(*type)) : std::nullopt;
    case ValueKind::Raw:
        return type;
    case ValueKind::Unknown:
        return type && isNull(*type) ? type : std::nullopt;
    }
    return std::nullopt;
}

// A bare column that never holds a NULL: of a NOT NULL table column, or such a column of a
// view, in a query of one block.
bool neverNull(const BoundQuery& query, std::size_t position) {
    const BoundSelectItem& item = query.items.at(position);
    if (!query.setOperations.empty() || !item.column || !item.source)
        return false;
    if (item.source->table) {
        const ColumnInfo* base = item.source->table->column(item.column->name);
        return base && base->notNull;
    }
    return item.column->query && neverNull(*item.column->query, item.column->item);
}

} // namespace

SelectedColumnType selectedColumnType(const BoundQuery& query, std::size_t item,
                                      const std::vector<Binding>& bindings) {
    SelectedColumnType selected;
    const BoundSelectItem& first = query.items.at(item);
    selected.type = typeOf(first.expr, bindings);
    selected.notNull = neverNull(query, item);
    for (const auto& operation : query.setOperations) {
        const auto other = typeOf(operation.query->items.at(item).expr, bindings);
        if (!selected.type || !other) {
            selected.type.reset();
            break;
        }
        // Set operators join CHARs of different lengths as a VARCHAR2 of the longer.
        const bool unequalChars = selected.type->isBlankPadded() && other->isBlankPadded() &&
                                  selected.type->length != other->length;
        selected.type = common(*selected.type, *other);
        if (unequalChars)
            selected.type = varying(*selected.type);
    }
    return selected;
}

void describeViewColumn(const BoundQuery& query, std::size_t item,
                        const std::vector<Binding>& bindings, ViewColumn& column) {
    const SelectedColumnType selected = selectedColumnType(query, item, bindings);
    column.type = selected.type;
    column.expressionType.clear();
    column.nullable = !selected.notNull;
    if (selected.type)
        return;
    switch (query.items[item].expr.kind) {
    case ValueKind::Text:
        column.expressionType = "VARCHAR2";
        break;
    case ValueKind::Raw:
        column.expressionType = "RAW";
        break;
    default:
        break;
    }
}

} // namespace dbupdate::embedded
