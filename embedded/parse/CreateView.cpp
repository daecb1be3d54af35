// Parses CREATE [OR REPLACE] [[NO]FORCE] VIEW name [(columns)] AS query [WITH READ ONLY |
// WITH CHECK OPTION] [CONSTRAINT name].
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseCreateView(TokenStream& tokens, bool orReplace, bool force) {
    CreateView create;
    create.orReplace = orReplace;
    create.force = force;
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
    if (tokens.acceptKeyword("WITH")) {
        if (tokens.acceptKeyword("CHECK")) {
            tokens.expectKeyword("OPTION");
            create.checkOption = true;
        } else {
            tokens.expectKeyword("READ");
            tokens.expectKeyword("ONLY");
            create.readOnly = true;
        }
        if (tokens.acceptKeyword("CONSTRAINT"))
            create.optionConstraint = tokens.name(NameRole::Constraint);
    }
    tokens.expectEnd();
    return create;
}

} // namespace dbupdate::embedded
