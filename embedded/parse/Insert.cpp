// Parses INSERT INTO table [(columns)] VALUES (…) and INSERT INTO table [(columns)] SELECT ….
#include "Parsers.h"

namespace dbupdate::embedded {

std::vector<ExprPtr> parseValueList(TokenStream& tokens) {
    std::vector<ExprPtr> values;
    tokens.expectSymbol("(");
    do {
        // DEFAULT stands for the column's default value.
        values.push_back(tokens.acceptKeyword("DEFAULT") ? nullptr : parseExpression(tokens));
    } while (tokens.acceptSymbol(","));
    tokens.expectSymbol(")");
    return values;
}

Statement parseInsert(TokenStream& tokens) {
    Insert insert;
    if (!tokens.acceptKeyword("INTO"))
        tokens.fail(ErrorKind::MissingIntoKeyword);
    insert.table = parseTableReference(tokens);
    if (tokens.isSymbol("(") && !tokens.isKeyword("SELECT", 1))
        insert.columns = parseNameList(tokens, NameRole::Column);
    if (tokens.acceptKeyword("VALUES")) {
        insert.values = parseValueList(tokens);
    } else if (tokens.isKeyword("SELECT")) {
        insert.select = parseSelect(tokens);
    } else {
        tokens.fail(ErrorKind::MissingValuesKeyword);
    }
    tokens.expectEnd();
    return insert;
}

} // namespace dbupdate::embedded
