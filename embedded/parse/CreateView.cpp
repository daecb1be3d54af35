// Parses CREATE [OR REPLACE] [NOFORCE] VIEW name [(columns)] AS query.
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseCreateView(TokenStream& tokens, bool orReplace) {
    CreateView create;
    create.orReplace = orReplace;
    create.name = tokens.objectName(NameRole::Table);
    if (tokens.acceptSymbol("(")) {
        do
            create.columns.push_back(tokens.name(NameRole::Column));
        while (tokens.acceptSymbol(","));
        tokens.expectSymbol(")");
    }
    tokens.expectKeyword("AS");
    const std::size_t start = tokens.position();
    create.query = parseSelect(tokens);
    create.text = tokens.source(start, tokens.lastEnd());
    // WITH CHECK OPTION and WITH READ ONLY restrict changes through the view, which the
    // engine refuses anyway.
    if (tokens.isKeyword("WITH"))
        tokens.fail(ErrorKind::Unimplemented);
    tokens.expectEnd();
    return create;
}

} // namespace dbupdate::embedded
