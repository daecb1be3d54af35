// Parses CREATE [OR REPLACE] TRIGGER name BEFORE INSERT ON t FOR EACH ROW with a numbering body.
#include "Parsers.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

// :NEW.column
Identifier newColumn(TokenStream& tokens) {
    tokens.expectSymbol(":");
    if (!tokens.acceptKeyword("NEW"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    tokens.expectSymbol(".");
    return tokens.name(NameRole::Column);
}

// [schema.]sequence.NEXTVAL
ObjectName nextValue(TokenStream& tokens) {
    ObjectName sequence;
    sequence.name = tokens.name(NameRole::Sequence);
    tokens.expectSymbol(".");
    if (tokens.isName() && tokens.isSymbol(".", 1)) {
        sequence.schema = sequence.name;
        sequence.name = tokens.name(NameRole::Sequence);
        tokens.expectSymbol(".");
    }
    if (!tokens.acceptKeyword("NEXTVAL"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    return sequence;
}

} // namespace

Statement parseCreateTrigger(TokenStream& tokens, bool orReplace) {
    CreateTrigger create;
    create.orReplace = orReplace;
    const std::size_t nameStart = tokens.position();
    create.name = tokens.objectName(NameRole::Trigger);
    if (!tokens.acceptKeyword("BEFORE"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    if (!tokens.acceptKeyword("INSERT"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    tokens.expectKeyword("ON");
    create.table = tokens.objectName(NameRole::Table);
    tokens.expectKeyword("FOR");
    tokens.expectKeyword("EACH");
    tokens.expectKeyword("ROW");
    create.description = tokens.source(nameStart, tokens.lastEnd());

    const std::size_t bodyStart = tokens.position();
    if (!tokens.acceptKeyword("BEGIN"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    if (tokens.acceptKeyword("SELECT")) {
        create.sequence = nextValue(tokens);
        tokens.expectKeyword("INTO");
        create.column = newColumn(tokens);
        tokens.expectKeyword("FROM");
        if (!tokens.acceptKeyword("DUAL"))
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    } else if (tokens.isSymbol(":")) {
        create.column = newColumn(tokens);
        if (!tokens.acceptSymbol(":="))
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
        create.sequence = nextValue(tokens);
    } else {
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    }
    if (!tokens.acceptSymbol(";") || !tokens.acceptKeyword("END"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    if (tokens.isName())
        tokens.next();
    if (!tokens.acceptSymbol(";"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    create.body = tokens.source(bodyStart, tokens.lastEnd());
    if (!tokens.atEnd())
        tokens.fail(ErrorKind::NotProperlyEnded);
    return create;
}

} // namespace dbupdate::embedded
