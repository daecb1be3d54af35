// Parses CREATE [OR REPLACE] TRIGGER name BEFORE INSERT [OR UPDATE [OF c, …]] ON t FOR EACH ROW
// with a body of :NEW assignments, and reads a stored trigger's header and body again.
#include "Parsers.h"
#include "Tokenizer.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

// The tokens of the body from `offset` of `sql` on, with :NEW and :OLD made one name each (a
// quoted name no one can type unquoted), so that :NEW.x reads as the column x of a source NEW.
std::vector<Token> bodyTokens(std::string_view sql, std::size_t offset) {
    std::vector<Token> tokens;
    for (Token& token : Tokenizer::tokenize(sql.substr(offset))) {
        token.position += offset;
        token.end += offset;
        const bool correlation = token.type == TokenType::Word &&
                                 (token.text == "NEW" || token.text == "OLD") && !tokens.empty() &&
                                 tokens.back().type == TokenType::Symbol &&
                                 tokens.back().text == ":" && tokens.back().end == token.position;
        if (correlation) {
            token.position = tokens.back().position;
            token.text.insert(token.text.begin(), ':');
            token.type = TokenType::QuotedName;
            tokens.pop_back();
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool isCorrelation(const TokenStream& tokens, std::string_view name) {
    return tokens.peek().type == TokenType::QuotedName && tokens.peek().text == name;
}

// :NEW.column
Identifier newColumn(TokenStream& tokens) {
    if (!isCorrelation(tokens, ":NEW"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    tokens.next();
    tokens.expectSymbol(".");
    return tokens.name(NameRole::Column);
}

// [schema.]sequence.NEXTVAL, as an expression
ExprPtr nextValue(TokenStream& tokens) {
    auto expr = std::make_unique<Expr>();
    expr->kind = Expr::Kind::Sequence;
    expr->begin = tokens.position();
    expr->names.push_back(tokens.name(NameRole::Sequence));
    tokens.expectSymbol(".");
    if (tokens.isName() && tokens.isSymbol(".", 1)) {
        expr->names.push_back(tokens.name(NameRole::Sequence));
        tokens.expectSymbol(".");
    }
    if (!tokens.acceptKeyword("NEXTVAL"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    expr->end = tokens.lastEnd();
    return expr;
}

// INSERT | UPDATE [OF column, …], joined by OR; DELETE is not run by the engine.
TriggerTiming parseEvents(TokenStream& tokens) {
    TriggerTiming timing;
    do {
        if (tokens.acceptKeyword("INSERT") && !timing.onInsert) {
            timing.onInsert = true;
        } else if (tokens.acceptKeyword("UPDATE") && !timing.onUpdate) {
            timing.onUpdate = true;
            if (tokens.acceptKeyword("OF")) {
                do
                    timing.updateColumns.push_back(tokens.name(NameRole::Column));
                while (tokens.acceptSymbol(","));
            }
        } else {
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
        }
    } while (tokens.acceptKeyword("OR"));
    return timing;
}

// From the trigger name to FOR EACH ROW.
void parseHeader(TokenStream& tokens, TriggerDefinition& definition) {
    definition.name = tokens.objectName(NameRole::Trigger);
    if (!tokens.acceptKeyword("BEFORE"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    definition.timing = parseEvents(tokens);
    tokens.expectKeyword("ON");
    definition.table = tokens.objectName(NameRole::Table);
    tokens.expectKeyword("FOR");
    tokens.expectKeyword("EACH");
    tokens.expectKeyword("ROW");
}

// SELECT seq.NEXTVAL INTO :NEW.col FROM DUAL | :NEW.col := expression | NULL
void parseBodyStatement(TokenStream& tokens, TriggerDefinition& definition) {
    if (tokens.acceptKeyword("NULL"))
        return;
    TriggerAssignment assignment;
    if (tokens.acceptKeyword("SELECT")) {
        assignment.value = nextValue(tokens);
        tokens.expectKeyword("INTO");
        assignment.column = newColumn(tokens);
        tokens.expectKeyword("FROM");
        if (!tokens.acceptKeyword("DUAL"))
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    } else {
        assignment.column = newColumn(tokens);
        if (!tokens.acceptSymbol(":="))
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
        assignment.value = parseExpression(tokens);
    }
    definition.assignments.push_back(std::move(assignment));
}

// BEGIN statement; … END [name]; and nothing after it. Returns where the body ends.
std::size_t parseBody(TokenStream& tokens, TriggerDefinition& definition) {
    if (!tokens.acceptKeyword("BEGIN"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    do {
        parseBodyStatement(tokens, definition);
        if (!tokens.acceptSymbol(";"))
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    } while (!tokens.isKeyword("END") && !tokens.atEnd());
    if (!tokens.acceptKeyword("END"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    if (tokens.isName())
        tokens.next();
    if (!tokens.acceptSymbol(";"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    const std::size_t end = tokens.lastEnd();
    if (!tokens.atEnd())
        tokens.fail(ErrorKind::NotProperlyEnded);
    return end;
}

} // namespace

Statement parseCreateTrigger(TokenStream& tokens, bool orReplace) {
    CreateTrigger create;
    create.orReplace = orReplace;
    const std::size_t nameStart = tokens.position();
    parseHeader(tokens, create.definition);
    create.description = tokens.source(nameStart, tokens.lastEnd());

    // The body is read by its own token rules; the statement's stream is then used up.
    const std::size_t bodyStart = tokens.position();
    const std::string text = tokens.source(0, std::string::npos);
    TokenStream body(text, bodyTokens(text, bodyStart));
    const std::size_t bodyEnd = parseBody(body, create.definition);
    create.body = text.substr(bodyStart, bodyEnd - bodyStart);
    while (!tokens.atEnd())
        tokens.next();
    return create;
}

TriggerDefinition parseTriggerDefinition(std::string_view description, std::string_view body) {
    TriggerDefinition definition;
    TokenStream header(description, Tokenizer::tokenize(description));
    parseHeader(header, definition);
    if (!header.atEnd())
        header.fail(ErrorKind::NotProperlyEnded);
    TokenStream statements(body, bodyTokens(body, 0));
    parseBody(statements, definition);
    return definition;
}

} // namespace dbupdate::embedded
