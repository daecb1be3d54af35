// Parses ALTER SESSION SET TIME_ZONE = '…', the one session setting the engine keeps.
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseAlterSession(TokenStream& tokens) {
    tokens.expectKeyword("SET");
    if (!tokens.acceptKeyword("TIME_ZONE"))
        tokens.fail(ErrorKind::InvalidSessionOption);
    tokens.expectSymbol("=");
    const Token& value = tokens.peek();
    if (value.type != TokenType::String)
        tokens.fail(ErrorKind::InvalidSessionOption);
    SetTimeZone set{value.text};
    tokens.next();
    tokens.expectEnd();
    return set;
}

} // namespace dbupdate::embedded
