// Parses COMMIT [WORK], ROLLBACK [WORK] [TO [SAVEPOINT] name] and SAVEPOINT name.
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseCommit(TokenStream& tokens) {
    tokens.acceptKeyword("WORK");
    tokens.expectEnd();
    return Commit{};
}

Statement parseRollback(TokenStream& tokens) {
    Rollback rollback;
    tokens.acceptKeyword("WORK");
    if (tokens.acceptKeyword("TO")) {
        tokens.acceptKeyword("SAVEPOINT");
        rollback.savepoint = tokens.name(NameRole::Other);
    }
    tokens.expectEnd();
    return rollback;
}

Statement parseSavepoint(TokenStream& tokens) {
    Savepoint savepoint{tokens.name(NameRole::Other)};
    tokens.expectEnd();
    return savepoint;
}

} // namespace dbupdate::embedded
