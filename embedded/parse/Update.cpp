// Parses UPDATE table [alias] SET column = expression | (column, …) = (subquery), …
// [WHERE condition].
#include "Parsers.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

// [alias.]column
Identifier assignedColumn(TokenStream& tokens) {
    Identifier column = tokens.name(NameRole::Column);
    if (tokens.isSymbol(".")) {
        tokens.next();
        column = tokens.name(NameRole::Column);
    }
    return column;
}

} // namespace

std::vector<Assignment> parseAssignments(TokenStream& tokens, bool rowsAllowed) {
    std::vector<Assignment> assignments;
    do {
        Assignment assignment;
        if (rowsAllowed && tokens.acceptSymbol("(")) {
            do {
                assignment.rowColumns.push_back(assignedColumn(tokens));
            } while (tokens.acceptSymbol(","));
            tokens.expectSymbol(")");
            assignment.column = assignment.rowColumns.front();
            tokens.expectSymbol("=");
            if (!tokens.isSymbol("(") || !tokens.isKeyword("SELECT", 1))
                tokens.fail(ErrorKind::SetNotSubquery);
            assignment.value = parseExpression(tokens);
            if (assignment.value->kind != Expr::Kind::Subquery)
                throw EngineError(ErrorKind::SetNotSubquery, {}, assignment.value->begin);
        } else {
            assignment.column = assignedColumn(tokens);
            tokens.expectSymbol("=");
            if (!tokens.acceptKeyword("DEFAULT"))
                assignment.value = parseExpression(tokens);
        }
        assignments.push_back(std::move(assignment));
    } while (tokens.acceptSymbol(","));
    return assignments;
}

Statement parseUpdate(TokenStream& tokens) {
    Update update;
    update.table = parseTableReference(tokens);
    tokens.expectKeyword("SET");
    update.assignments = parseAssignments(tokens, true);
    if (tokens.acceptKeyword("WHERE"))
        update.where = parseCondition(tokens);
    tokens.expectEnd();
    return update;
}

} // namespace dbupdate::embedded
