// Parses MERGE INTO table [alias] USING table | (query) [alias] ON (condition)
// WHEN MATCHED THEN UPDATE SET … [WHERE …] [DELETE WHERE …]
// WHEN NOT MATCHED THEN INSERT [(columns)] VALUES (…) [WHERE …], either clause or both.
#include "Parsers.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

MergeUpdate parseMatched(TokenStream& tokens) {
    MergeUpdate update;
    tokens.expectKeyword("UPDATE");
    tokens.expectKeyword("SET");
    update.assignments = parseAssignments(tokens, false);
    if (tokens.acceptKeyword("WHERE"))
        update.where = parseCondition(tokens);
    if (tokens.acceptKeyword("DELETE")) {
        tokens.expectKeyword("WHERE");
        update.deleteWhere = parseCondition(tokens);
    }
    return update;
}

MergeInsert parseNotMatched(TokenStream& tokens) {
    MergeInsert insert;
    tokens.expectKeyword("INSERT");
    if (tokens.isSymbol("("))
        insert.columns = parseNameList(tokens, NameRole::Column);
    if (!tokens.acceptKeyword("VALUES"))
        tokens.fail(ErrorKind::MissingValuesKeyword);
    insert.values = parseValueList(tokens);
    if (tokens.acceptKeyword("WHERE"))
        insert.where = parseCondition(tokens);
    return insert;
}

} // namespace

Statement parseMerge(TokenStream& tokens) {
    Merge merge;
    if (!tokens.acceptKeyword("INTO"))
        tokens.fail(ErrorKind::MissingIntoKeyword);
    merge.target.table = tokens.objectName(NameRole::Table);
    if (tokens.isName() && !tokens.isKeyword("USING"))
        merge.target.alias = tokens.name(NameRole::Table);
    tokens.expectKeyword("USING");
    merge.source = parseFromTable(tokens);
    tokens.expectKeyword("ON");
    tokens.expectSymbol("(");
    merge.on = parseCondition(tokens);
    tokens.expectSymbol(")");
    do {
        tokens.expectKeyword("WHEN");
        const bool matched = !tokens.acceptKeyword("NOT");
        tokens.expectKeyword("MATCHED");
        tokens.expectKeyword("THEN");
        if (matched) {
            if (merge.matched)
                tokens.fail(ErrorKind::MissingKeyword);
            merge.matched = parseMatched(tokens);
        } else {
            if (merge.notMatched)
                tokens.fail(ErrorKind::MissingKeyword);
            merge.notMatched = parseNotMatched(tokens);
        }
    } while (!tokens.atEnd());
    return merge;
}

} // namespace dbupdate::embedded
