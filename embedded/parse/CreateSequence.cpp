// Parses CREATE SEQUENCE name [START WITH n] [INCREMENT BY n] [MIN/MAXVALUE] [CACHE] [CYCLE].
#include "Parsers.h"

namespace dbupdate::embedded {

namespace {

std::int64_t sequenceNumber(TokenStream& tokens) {
    const bool negative = tokens.acceptSymbol("-");
    const std::int64_t value = tokens.integer();
    return negative ? -value : value;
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
            if (!tokens.acceptKeyword("BY"))
                tokens.fail(ErrorKind::MissingByKeyword);
            create.incrementBy = sequenceNumber(tokens);
            if (create.incrementBy == 0)
                tokens.fail(ErrorKind::SequenceIncrementZero);
        } else if (tokens.acceptKeyword("MINVALUE")) {
            create.minValue = sequenceNumber(tokens);
        } else if (tokens.acceptKeyword("MAXVALUE")) {
            create.maxValue = sequenceNumber(tokens);
        } else if (tokens.acceptKeyword("NOMINVALUE")) {
            create.minValue.reset();
        } else if (tokens.acceptKeyword("NOMAXVALUE")) {
            create.maxValue.reset();
        } else if (tokens.acceptKeyword("CACHE")) {
            create.cache = tokens.integer();
            if (create.cache < 2)
                tokens.fail(ErrorKind::InvalidOption);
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

} // namespace dbupdate::embedded
