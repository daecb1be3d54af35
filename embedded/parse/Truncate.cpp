// Parses TRUNCATE TABLE [schema.]name [DROP STORAGE | REUSE STORAGE].
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseTruncate(TokenStream& tokens) {
    if (!tokens.acceptKeyword("TABLE"))
        tokens.fail(ErrorKind::InvalidTruncateOption);
    Truncate truncate{tokens.objectName(NameRole::Table)};
    if (tokens.acceptKeyword("DROP") || tokens.acceptKeyword("REUSE"))
        tokens.expectKeyword("STORAGE");
    tokens.expectEnd();
    return truncate;
}

} // namespace dbupdate::embedded
