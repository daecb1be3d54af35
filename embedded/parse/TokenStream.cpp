// A cursor over the tokens of one statement, with the checks Oracle's parser makes.
#include "TokenStream.h"

#include "embedded/error/EngineError.h"

#include <algorithm>
#include <iterator>

namespace dbupdate::embedded {

namespace {

// Oracle's reserved words: never a name unless quoted.
constexpr std::string_view reservedWords[] = {
    "ACCESS",    "ADD",      "ALL",        "ALTER",      "AND",      "ANY",        "AS",
    "ASC",       "AUDIT",    "BETWEEN",    "BY",         "CHAR",     "CHECK",      "CLUSTER",
    "COLUMN",    "COMMENT",  "COMPRESS",   "CONNECT",    "CREATE",   "CURRENT",    "DATE",
    "DECIMAL",   "DEFAULT",  "DELETE",     "DESC",       "DISTINCT", "DROP",       "ELSE",
    "EXCLUSIVE", "EXISTS",   "FILE",       "FLOAT",      "FOR",      "FROM",       "GRANT",
    "GROUP",     "HAVING",   "IDENTIFIED", "IMMEDIATE",  "IN",       "INCREMENT",  "INDEX",
    "INITIAL",   "INSERT",   "INTEGER",    "INTERSECT",  "INTO",     "IS",         "LEVEL",
    "LIKE",      "LOCK",     "LONG",       "MAXEXTENTS", "MINUS",    "MLSLABEL",   "MODE",
    "MODIFY",    "NOAUDIT",  "NOCOMPRESS", "NOT",        "NOWAIT",   "NULL",       "NUMBER",
    "OF",        "OFFLINE",  "ON",         "ONLINE",     "OPTION",   "OR",         "ORDER",
    "PCTFREE",   "PRIOR",    "PRIVILEGES", "PUBLIC",     "RAW",      "RENAME",     "RESOURCE",
    "REVOKE",    "ROW",      "ROWID",      "ROWNUM",     "ROWS",     "SELECT",     "SESSION",
    "SET",       "SHARE",    "SIZE",       "SMALLINT",   "START",    "SUCCESSFUL", "SYNONYM",
    "SYSDATE",   "TABLE",    "THEN",       "TO",         "TRIGGER",  "UID",        "UNION",
    "UNIQUE",    "UPDATE",   "USER",       "VALIDATE",   "VALUES",   "VARCHAR",    "VARCHAR2",
    "VIEW",      "WHENEVER", "WHERE",      "WITH",
};

// Names longer than this many bytes are refused, as before Oracle 12.2.
constexpr std::size_t maxNameBytes = 30;

ErrorKind missingNameError(NameRole role) {
    switch (role) {
    case NameRole::Table:
        return ErrorKind::InvalidTableName;
    case NameRole::Index:
        return ErrorKind::InvalidIndexName;
    case NameRole::Sequence:
        return ErrorKind::InvalidSequenceName;
    case NameRole::Trigger:
        return ErrorKind::InvalidTriggerName;
    default:
        return ErrorKind::InvalidIdentifier;
    }
}

} // namespace

TokenStream::TokenStream(std::string_view sql, std::vector<Token> tokens)
    : sql_(sql), tokens_(std::move(tokens)) {}

const Token& TokenStream::peek(std::size_t ahead) const {
    return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
}

const Token& TokenStream::next() {
    const Token& token = peek();
    if (at_ < tokens_.size() - 1)
        ++at_;
    return token;
}

bool TokenStream::isKeyword(std::string_view word, std::size_t ahead) const {
    const Token& token = peek(ahead);
    return token.type == TokenType::Word && token.text == word;
}

bool TokenStream::acceptKeyword(std::string_view word) {
    if (!isKeyword(word))
        return false;
    next();
    return true;
}

void TokenStream::expectKeyword(std::string_view word) {
    if (!acceptKeyword(word))
        fail(ErrorKind::MissingKeyword);
}

bool TokenStream::isSymbol(std::string_view symbol, std::size_t ahead) const {
    const Token& token = peek(ahead);
    return token.type == TokenType::Symbol && token.text == symbol;
}

bool TokenStream::acceptSymbol(std::string_view symbol) {
    if (!isSymbol(symbol))
        return false;
    next();
    return true;
}

void TokenStream::expectSymbol(std::string_view symbol) {
    if (acceptSymbol(symbol))
        return;
    if (symbol == "(")
        fail(ErrorKind::MissingLeftParenthesis);
    if (symbol == ")")
        fail(ErrorKind::MissingRightParenthesis);
    if (symbol == ",")
        fail(ErrorKind::MissingComma);
    if (symbol == "=")
        fail(ErrorKind::MissingEqualSign);
    fail(ErrorKind::MissingKeyword);
}

bool TokenStream::isName(std::size_t ahead) const {
    const Token& token = peek(ahead);
    return token.type == TokenType::QuotedName ||
           (token.type == TokenType::Word && !isReserved(token.text));
}

Identifier TokenStream::name(NameRole role) {
    const Token& token = peek();
    if (!isName()) {
        if (role == NameRole::Column && token.type == TokenType::End)
            fail(ErrorKind::MissingExpression);
        throw EngineError(missingNameError(role), {""}, token.position);
    }
    if (token.text.size() > maxNameBytes)
        fail(ErrorKind::IdentifierTooLong);
    next();
    return Identifier{token.text, token.type == TokenType::QuotedName, token.position};
}

ObjectName TokenStream::objectName(NameRole role) {
    ObjectName object;
    object.name = name(role);
    if (isSymbol(".")) {
        next();
        object.schema = object.name;
        object.name = name(role);
    }
    return object;
}

std::int64_t TokenStream::integer() {
    const Token& token = peek();
    if (token.type != TokenType::Number ||
        token.text.find_first_not_of("0123456789") != std::string::npos)
        fail(ErrorKind::InvalidOption);
    if (token.text.size() > 18)
        fail(ErrorKind::InvalidOption);
    next();
    return std::stoll(token.text);
}

void TokenStream::expectEnd() {
    if (atEnd())
        return;
    if (isSymbol(";"))
        fail(ErrorKind::InvalidCharacter);
    fail(ErrorKind::NotProperlyEnded);
}

std::string TokenStream::sourceUntilNext(std::size_t from) const {
    return source(from, peek().position);
}

std::string TokenStream::source(std::size_t from, std::size_t to) const {
    if (to < from)
        return {};
    return std::string{sql_.substr(from, to - from)};
}

std::size_t TokenStream::lastEnd() const {
    return at_ == 0 ? 0 : tokens_[at_ - 1].end;
}

void TokenStream::enter() {
    // Bounds the parser's recursion; nesting that SQLite's own parser cannot take is refused
    // with the same error when the statement is prepared.
    constexpr int maxNesting = 240;
    if (++nesting_ > maxNesting) {
        --nesting_;
        fail(ErrorKind::Unimplemented);
    }
}

void TokenStream::fail(ErrorKind kind) const {
    throw EngineError(kind, {""}, position());
}

bool TokenStream::isReserved(std::string_view word) {
    return std::find(std::begin(reservedWords), std::end(reservedWords), word) !=
           std::end(reservedWords);
}

} // namespace dbupdate::embedded
