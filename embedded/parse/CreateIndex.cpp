// Parses CREATE [UNIQUE] INDEX name ON table (columns or expressions) [physical attributes].
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseCreateIndex(TokenStream& tokens, bool unique) {
    CreateIndex create;
    create.unique = unique;
    create.index = tokens.objectName(NameRole::Index);
    tokens.expectKeyword("ON");
    create.table = tokens.objectName(NameRole::Table);
    tokens.expectSymbol("(");
    do {
        IndexElement element;
        const std::size_t begin = tokens.position();
        element.expr = parseExpression(tokens);
        element.text = tokens.source(begin, element.expr->end);
        if (tokens.acceptKeyword("DESC"))
            element.descending = true;
        else
            tokens.acceptKeyword("ASC");
        create.elements.push_back(std::move(element));
    } while (tokens.acceptSymbol(","));
    tokens.expectSymbol(")");
    parsePhysicalAttributes(tokens);
    tokens.expectEnd();
    return create;
}

} // namespace dbupdate::embedded
