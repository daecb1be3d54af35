// Parses CREATE TABLE name (columns, constraints) [physical attributes] and CREATE TABLE … AS
// SELECT.
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseCreateTable(TokenStream& tokens) {
    CreateTable create;
    create.table = tokens.objectName(NameRole::Table);
    if (tokens.acceptSymbol("(")) {
        do {
            if (startsConstraint(tokens))
                create.constraints.push_back(parseConstraint(tokens));
            else
                create.columns.push_back(parseColumnDefinition(tokens));
        } while (tokens.acceptSymbol(","));
        tokens.expectSymbol(")");
        create.physical = parsePhysicalAttributes(tokens);
    } else {
        create.physical = parsePhysicalAttributes(tokens);
        if (!tokens.isKeyword("AS"))
            tokens.fail(ErrorKind::MissingLeftParenthesis);
    }
    if (tokens.acceptKeyword("AS")) {
        if (!create.columns.empty() || !create.constraints.empty())
            tokens.fail(ErrorKind::Unimplemented);
        create.asSelect = parseSelect(tokens);
    }
    tokens.expectEnd();
    return create;
}

} // namespace dbupdate::embedded
