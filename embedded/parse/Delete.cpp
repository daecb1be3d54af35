// Parses DELETE [FROM] table [alias] [WHERE condition].
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseDelete(TokenStream& tokens) {
    Delete remove;
    tokens.acceptKeyword("FROM");
    remove.table = parseTableReference(tokens);
    if (tokens.acceptKeyword("WHERE"))
        remove.where = parseCondition(tokens);
    tokens.expectEnd();
    return remove;
}

} // namespace dbupdate::embedded
