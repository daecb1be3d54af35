// Parses an anonymous PL/SQL block: [DECLARE name type [:= value]; …] BEGIN statement; … END;
// where a statement is NULL, a procedure call or an assignment to a variable.
#include "Parsers.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

// Where `position` stands as the compiler counts it: line and column from 1.
void locate(const TokenStream& tokens, std::size_t position, BlockStatement& statement) {
    const std::string before = tokens.source(0, position);
    const std::size_t lineStart = before.rfind('\n');
    statement.line = 1;
    for (char c : before)
        statement.line += c == '\n';
    statement.column =
        static_cast<int>(lineStart == std::string::npos ? position + 1 : position - lineStart);
}

BlockVariable parseVariable(TokenStream& tokens) {
    BlockVariable variable;
    variable.name = tokens.name(NameRole::Other);
    if (tokens.acceptKeyword("BINARY_INTEGER") || tokens.acceptKeyword("PLS_INTEGER")) {
        variable.integer = true;
        variable.type.kind = ColumnType::Kind::Number;
    } else if (tokens.isKeyword("NUMBER") || tokens.isKeyword("VARCHAR2")) {
        variable.type = parseColumnType(tokens);
    } else {
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    }
    if (tokens.acceptSymbol(":="))
        variable.initial = parseExpression(tokens);
    return variable;
}

// name => value, or a value.
CallArgument parseArgument(TokenStream& tokens) {
    CallArgument argument;
    if (tokens.isName() && tokens.isSymbol("=", 1) && tokens.isSymbol(">", 2) &&
        tokens.peek(1).end == tokens.peek(2).position) {
        argument.name = tokens.name(NameRole::Other);
        tokens.next();
        tokens.next();
    }
    argument.value = parseExpression(tokens);
    return argument;
}

BlockStatement parseBlockStatement(TokenStream& tokens) {
    BlockStatement statement;
    locate(tokens, tokens.position(), statement);
    if (tokens.acceptKeyword("NULL"))
        return statement;
    if (!tokens.isName())
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    statement.target.push_back(tokens.name(NameRole::Other));
    while (tokens.acceptSymbol("."))
        statement.target.push_back(tokens.name(NameRole::Other));
    if (tokens.acceptSymbol(":=")) {
        if (statement.target.size() != 1)
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
        statement.kind = BlockStatement::Kind::Assign;
        statement.value = parseExpression(tokens);
        return statement;
    }
    statement.kind = BlockStatement::Kind::Call;
    if (tokens.acceptSymbol("(")) {
        do
            statement.arguments.push_back(parseArgument(tokens));
        while (tokens.acceptSymbol(","));
        tokens.expectSymbol(")");
    }
    return statement;
}

} // namespace

Statement parseBlock(TokenStream& tokens) {
    Block block;
    if (tokens.acceptKeyword("DECLARE")) {
        while (!tokens.isKeyword("BEGIN")) {
            block.variables.push_back(parseVariable(tokens));
            if (!tokens.acceptSymbol(";"))
                throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
        }
    }
    tokens.expectKeyword("BEGIN");
    do {
        block.statements.push_back(parseBlockStatement(tokens));
        if (!tokens.acceptSymbol(";"))
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    } while (!tokens.isKeyword("END") && !tokens.atEnd());
    tokens.expectKeyword("END");
    if (!tokens.acceptSymbol(";"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    if (!tokens.atEnd())
        tokens.fail(ErrorKind::NotProperlyEnded);
    return block;
}

} // namespace dbupdate::embedded
