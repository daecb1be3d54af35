// Parses CREATE SEQUENCE name [START WITH n] [INCREMENT BY n] [MIN/MAXVALUE] [CACHE] [CYCLE],
// and ALTER SEQUENCE with the same options but START WITH, and RESTART [START WITH n].
#include "Parsers.h"

namespace dbupdate::embedded {

namespace {

std::int64_t sequenceNumber(TokenStream& tokens) {
    const bool negative = tokens.acceptSymbol("-");
    const std::int64_t value = tokens.integer();
    return negative ? -value : value;
}

std::int64_t increment(TokenStream& tokens) {
    if (!tokens.acceptKeyword("BY"))
        tokens.fail(ErrorKind::MissingByKeyword);
    const std::int64_t value = sequenceNumber(tokens);
    if (value == 0)
        tokens.fail(ErrorKind::SequenceIncrementZero);
    return value;
}

std::int64_t cacheSize(TokenStream& tokens) {
    const std::int64_t value = tokens.integer();
    if (value < 2)
        tokens.fail(ErrorKind::CacheTooSmall);
    return value;
}

} // namespace

Statement parseCreateSequence(TokenStream& tokens) {
    CreateSequence create;
    create.name = tokens.objectName(NameRole::Sequence);
    while (!tokens.atEnd()) {
        if (tokens.acceptKeyword("START")) {
            tokens.expectKeyword("WITH");
            create.startWith = sequenceNumber(tokens);
        } else if (tokens.acceptKeyword("INCREMENT")) {
            create.incrementBy = increment(tokens);
        } else if (tokens.acceptKeyword("MINVALUE")) {
            create.minValue = sequenceNumber(tokens);
        } else if (tokens.acceptKeyword("MAXVALUE")) {
            create.maxValue = sequenceNumber(tokens);
        } else if (tokens.acceptKeyword("NOMINVALUE")) {
            create.minValue.reset();
        } else if (tokens.acceptKeyword("NOMAXVALUE")) {
            create.maxValue.reset();
        } else if (tokens.acceptKeyword("CACHE")) {
            create.cache = cacheSize(tokens);
        } else if (tokens.acceptKeyword("NOCACHE")) {
            create.cache = 0;
        } else if (tokens.acceptKeyword("CYCLE")) {
            create.cycle = true;
        } else if (tokens.acceptKeyword("NOCYCLE")) {
            create.cycle = false;
        } else if (tokens.acceptKeyword("ORDER")) {
            create.order = true;
        } else if (tokens.acceptKeyword("NOORDER")) {
            create.order = false;
        } else {
            tokens.expectEnd();
        }
    }
    return create;
}

Statement parseAlterSequence(TokenStream& tokens) {
    AlterSequence alter;
    alter.name = tokens.objectName(NameRole::Sequence);
    if (tokens.atEnd())
        tokens.fail(ErrorKind::SequenceNoOptions);
    while (!tokens.atEnd()) {
        if (tokens.isKeyword("START")) {
            tokens.fail(ErrorKind::SequenceStartAltered);
        } else if (tokens.acceptKeyword("RESTART")) {
            alter.restart = true;
            if (tokens.acceptKeyword("START")) {
                tokens.expectKeyword("WITH");
                alter.restartWith = sequenceNumber(tokens);
            }
        } else if (tokens.acceptKeyword("INCREMENT")) {
            alter.incrementBy = increment(tokens);
        } else if (tokens.acceptKeyword("MINVALUE")) {
            alter.minValue = sequenceNumber(tokens);
        } else if (tokens.acceptKeyword("MAXVALUE")) {
            alter.maxValue = sequenceNumber(tokens);
        } else if (tokens.acceptKeyword("NOMINVALUE")) {
            alter.minValue = std::optional<std::int64_t>{};
        } else if (tokens.acceptKeyword("NOMAXVALUE")) {
            alter.maxValue = std::optional<std::int64_t>{};
        } else if (tokens.acceptKeyword("CACHE")) {
            alter.cache = cacheSize(tokens);
        } else if (tokens.acceptKeyword("NOCACHE")) {
            alter.cache = 0;
        } else if (tokens.acceptKeyword("CYCLE")) {
            alter.cycle = true;
        } else if (tokens.acceptKeyword("NOCYCLE")) {
            alter.cycle = false;
        } else if (tokens.acceptKeyword("ORDER")) {
            alter.order = true;
        } else if (tokens.acceptKeyword("NOORDER")) {
            alter.order = false;
        } else {
            tokens.expectEnd();
        }
    }
    return alter;
}

} // namespace dbupdate::embedded
