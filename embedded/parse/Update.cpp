// Parses UPDATE table [alias] SET column = expression, … [WHERE condition].
#include "Parsers.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

Statement parseUpdate(TokenStream& tokens) {
    Update update;
    update.table = parseTableReference(tokens);
    tokens.expectKeyword("SET");
    if (tokens.isSymbol("("))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    do {
        Assignment assignment;
        assignment.column = tokens.name(NameRole::Column);
        if (tokens.isSymbol(".")) {
            tokens.next();
            assignment.column = tokens.name(NameRole::Column);
        }
        tokens.expectSymbol("=");
        if (!tokens.acceptKeyword("DEFAULT"))
            assignment.value = parseExpression(tokens);
        update.assignments.push_back(std::move(assignment));
    } while (tokens.acceptSymbol(","));
    if (tokens.acceptKeyword("WHERE"))
        update.where = parseCondition(tokens);
    tokens.expectEnd();
    return update;
}

} // namespace dbupdate::embedded
