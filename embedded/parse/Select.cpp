// Parses a query: SELECT list FROM tables and joins [WHERE] [GROUP BY [HAVING]], blocks combined
// by UNION [ALL], INTERSECT and MINUS, a query in parentheses, [ORDER BY].
#include "Parsers.h"
#include "common/AsciiCase.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

// Oracle's heading for an unaliased expression: its text upper-cased, blanks removed.
std::string headingOf(const std::string& text) {
    std::string heading;
    bool inString = false;
    for (char c : text) {
        if (c == '\'')
            inString = !inString;
        if (!inString && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            continue;
        heading += upperAscii(c);
    }
    return heading;
}

bool isJoinWord(const TokenStream& tokens) {
    for (auto word : {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL"})
        if (tokens.isKeyword(word))
            return true;
    return false;
}

SelectItem parseSelectItem(TokenStream& tokens) {
    SelectItem item;
    if (tokens.isSymbol("*")) {
        item.star = Identifier{"", false, tokens.next().position};
        return item;
    }
    if (tokens.isName() && tokens.isSymbol(".", 1) && tokens.isSymbol("*", 2)) {
        item.star = tokens.name(NameRole::Table);
        tokens.next();
        tokens.next();
        return item;
    }
    item.expr = parseExpression(tokens);
    if (tokens.acceptKeyword("AS"))
        item.alias = tokens.name(NameRole::Column);
    else if (tokens.isName() && !tokens.isKeyword("FROM"))
        item.alias = tokens.name(NameRole::Column);
    if (item.expr->kind == Expr::Kind::Column)
        item.heading = item.expr->names.back().name;
    else
        item.heading = headingOf(tokens.source(item.expr->begin, item.expr->end));
    return item;
}

} // namespace

TableReference parseFromTable(TokenStream& tokens) {
    TableReference reference;
    if (tokens.acceptSymbol("(")) {
        if (!tokens.isKeyword("SELECT") && !tokens.isSymbol("("))
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
        reference.inlineView = parseSelect(tokens);
        tokens.expectSymbol(")");
    } else {
        reference.table = tokens.objectName(NameRole::Table);
    }
    if (tokens.isName() && !isJoinWord(tokens) && !tokens.isKeyword("USING"))
        reference.alias = tokens.name(NameRole::Table);
    return reference;
}

namespace {

// [NATURAL] [INNER] JOIN, [NATURAL] LEFT | RIGHT | FULL [OUTER] JOIN, CROSS JOIN; nullopt
// when none follows.
std::optional<Join::Type> parseJoinType(TokenStream& tokens, bool& natural) {
    natural = tokens.acceptKeyword("NATURAL");
    std::optional<Join::Type> type;
    if (!natural && tokens.acceptKeyword("CROSS"))
        type = Join::Type::Cross;
    else if (tokens.acceptKeyword("INNER"))
        type = Join::Type::Inner;
    else if (tokens.acceptKeyword("LEFT"))
        type = Join::Type::Left;
    else if (tokens.acceptKeyword("RIGHT"))
        type = Join::Type::Right;
    else if (tokens.acceptKeyword("FULL"))
        type = Join::Type::Full;
    if (type == Join::Type::Left || type == Join::Type::Right || type == Join::Type::Full)
        tokens.acceptKeyword("OUTER");
    if (type || natural || tokens.isKeyword("JOIN")) {
        tokens.expectKeyword("JOIN");
        return type.value_or(Join::Type::Inner);
    }
    return std::nullopt;
}

void parseJoins(TokenStream& tokens, Select& select) {
    while (true) {
        Join join;
        join.position = tokens.position();
        if (tokens.acceptSymbol(",")) {
            join.table = parseFromTable(tokens);
        } else if (auto type = parseJoinType(tokens, join.natural)) {
            join.type = *type;
            join.table = parseFromTable(tokens);
            if (join.type != Join::Type::Cross && !join.natural) {
                if (tokens.acceptKeyword("USING"))
                    join.usingColumns = parseNameList(tokens, NameRole::Column);
                else if (tokens.acceptKeyword("ON"))
                    join.on = parseCondition(tokens);
                else
                    tokens.fail(ErrorKind::MissingKeyword);
            }
        } else {
            return;
        }
        select.joins.push_back(std::move(join));
    }
}

} // namespace

TableReference parseTableReference(TokenStream& tokens) {
    TableReference reference;
    if (tokens.isSymbol("("))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    reference.table = tokens.objectName(NameRole::Table);
    if (isJoinWord(tokens))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    if (tokens.isName())
        reference.alias = tokens.name(NameRole::Table);
    return reference;
}

namespace {

std::unique_ptr<Select> parseQueryBlock(TokenStream& tokens) {
    auto select = std::make_unique<Select>();
    tokens.expectKeyword("SELECT");
    if (tokens.acceptKeyword("DISTINCT") || tokens.acceptKeyword("UNIQUE"))
        select->distinct = true;
    else
        tokens.acceptKeyword("ALL");
    do {
        select->items.push_back(parseSelectItem(tokens));
    } while (tokens.acceptSymbol(","));
    if (!tokens.acceptKeyword("FROM"))
        tokens.fail(ErrorKind::FromNotFound);
    select->from = parseFromTable(tokens);
    parseJoins(tokens, *select);
    if (tokens.acceptKeyword("WHERE"))
        select->where = parseCondition(tokens);
    if (tokens.acceptKeyword("GROUP")) {
        if (!tokens.acceptKeyword("BY"))
            tokens.fail(ErrorKind::MissingByKeyword);
        do {
            select->groupBy.push_back(parseExpression(tokens));
        } while (tokens.acceptSymbol(","));
    }
    if (tokens.acceptKeyword("HAVING"))
        select->having = parseCondition(tokens);
    if (tokens.isKeyword("CONNECT") || tokens.isKeyword("START") || tokens.isKeyword("FOR"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    return select;
}

// SELECT * FROM (query): a query whose own operators are done before any that follow it.
std::unique_ptr<Select> asInlineView(std::unique_ptr<Select> query, std::size_t position) {
    auto wrapper = std::make_unique<Select>();
    SelectItem star;
    star.star = Identifier{"", false, position};
    wrapper->items.push_back(std::move(star));
    wrapper->from.inlineView = std::move(query);
    return wrapper;
}

// A query block, or a query in parentheses; one that is itself combined or sorted stands as an
// inline view, so that the operators after it apply to its result.
std::unique_ptr<Select> parseOperand(TokenStream& tokens) {
    if (!tokens.acceptSymbol("("))
        return parseQueryBlock(tokens);
    const std::size_t begin = tokens.position();
    auto inner = parseSelect(tokens);
    tokens.expectSymbol(")");
    if (inner->setOperations.empty() && inner->orderBy.empty())
        return inner;
    return asInlineView(std::move(inner), begin);
}

std::optional<SetOperation::Type> parseSetOperator(TokenStream& tokens) {
    if (tokens.acceptKeyword("UNION"))
        return tokens.acceptKeyword("ALL") ? SetOperation::Type::UnionAll
                                           : SetOperation::Type::Union;
    if (tokens.acceptKeyword("INTERSECT"))
        return SetOperation::Type::Intersect;
    if (tokens.acceptKeyword("MINUS"))
        return SetOperation::Type::Minus;
    return std::nullopt;
}

} // namespace

std::unique_ptr<Select> parseSelect(TokenStream& tokens) {
    auto select = parseOperand(tokens);
    while (true) {
        const std::size_t position = tokens.position();
        const auto type = parseSetOperator(tokens);
        if (!type)
            break;
        select->setOperations.push_back(SetOperation{*type, parseOperand(tokens), position});
    }
    if (tokens.acceptKeyword("ORDER")) {
        if (!tokens.acceptKeyword("BY"))
            tokens.fail(ErrorKind::MissingByKeyword);
        do {
            OrderItem item;
            item.expr = parseExpression(tokens);
            if (tokens.acceptKeyword("DESC"))
                item.descending = true;
            else
                tokens.acceptKeyword("ASC");
            if (tokens.acceptKeyword("NULLS")) {
                item.nullsFirst = tokens.acceptKeyword("FIRST");
                if (!*item.nullsFirst)
                    tokens.expectKeyword("LAST");
            }
            select->orderBy.push_back(std::move(item));
        } while (tokens.acceptSymbol(","));
    }
    return select;
}

} // namespace dbupdate::embedded
