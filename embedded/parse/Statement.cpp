// Chooses the statement kind from the leading words and runs its parser.
#include "Parsers.h"
#include "Tokenizer.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

Statement parseCreate(TokenStream& tokens) {
    bool orReplace = false;
    if (tokens.acceptKeyword("OR")) {
        if (!tokens.acceptKeyword("REPLACE"))
            tokens.fail(ErrorKind::MissingKeyword);
        orReplace = true;
    }
    bool force = false;
    if (tokens.acceptKeyword("NOFORCE") || (force = tokens.acceptKeyword("FORCE"))) {
        if (!tokens.isKeyword("VIEW"))
            tokens.fail(ErrorKind::MissingKeyword);
    }
    if (tokens.acceptKeyword("VIEW"))
        return parseCreateView(tokens, orReplace, force);
    if (orReplace && !tokens.isKeyword("TRIGGER"))
        tokens.fail(ErrorKind::InvalidOption);
    if (tokens.acceptKeyword("TABLE"))
        return parseCreateTable(tokens);
    if (tokens.acceptKeyword("UNIQUE")) {
        tokens.expectKeyword("INDEX");
        return parseCreateIndex(tokens, true);
    }
    if (tokens.acceptKeyword("INDEX"))
        return parseCreateIndex(tokens, false);
    if (tokens.acceptKeyword("SEQUENCE"))
        return parseCreateSequence(tokens);
    if (tokens.acceptKeyword("TRIGGER"))
        return parseCreateTrigger(tokens, orReplace);
    for (auto supportedElsewhere : {"USER", "SYNONYM", "PROCEDURE", "FUNCTION", "PACKAGE", "GLOBAL",
                                    "BITMAP", "TYPE", "ROLE", "TABLESPACE"})
        if (tokens.isKeyword(supportedElsewhere))
            tokens.fail(ErrorKind::Unimplemented);
    tokens.fail(ErrorKind::InvalidCreateCommand);
}

Statement parseTokens(TokenStream& tokens) {
    if (tokens.isKeyword("SELECT") || tokens.isSymbol("(")) {
        auto select = parseSelect(tokens);
        tokens.expectEnd();
        return std::move(*select);
    }
    if (tokens.acceptKeyword("INSERT"))
        return parseInsert(tokens);
    if (tokens.acceptKeyword("UPDATE"))
        return parseUpdate(tokens);
    if (tokens.acceptKeyword("DELETE"))
        return parseDelete(tokens);
    if (tokens.acceptKeyword("CREATE"))
        return parseCreate(tokens);
    if (tokens.acceptKeyword("MERGE"))
        return parseMerge(tokens);
    if (tokens.acceptKeyword("ALTER")) {
        if (tokens.acceptKeyword("TABLE"))
            return parseAlterTable(tokens);
        if (tokens.acceptKeyword("SESSION"))
            return parseAlterSession(tokens);
        if (tokens.acceptKeyword("SEQUENCE"))
            return parseAlterSequence(tokens);
        tokens.fail(ErrorKind::Unimplemented);
    }
    if (tokens.acceptKeyword("DROP"))
        return parseDrop(tokens);
    if (tokens.acceptKeyword("COMMIT"))
        return parseCommit(tokens);
    if (tokens.acceptKeyword("ROLLBACK"))
        return parseRollback(tokens);
    if (tokens.acceptKeyword("SAVEPOINT"))
        return parseSavepoint(tokens);
    if (tokens.acceptKeyword("TRUNCATE"))
        return parseTruncate(tokens);
    if (tokens.isKeyword("DECLARE") || tokens.isKeyword("BEGIN"))
        return parseBlock(tokens);
    for (auto supportedElsewhere : {"WITH", "GRANT", "REVOKE", "COMMENT", "LOCK", "RENAME"})
        if (tokens.isKeyword(supportedElsewhere))
            tokens.fail(ErrorKind::Unimplemented);
    tokens.fail(ErrorKind::InvalidStatement);
}

} // namespace

Statement parseStatement(std::string_view sql) {
    // Tokens and the tree take up to some 170 bytes for each byte of text: the bound keeps one
    // statement's memory under about 50 MB, and is far beyond any statement the tool runs.
    constexpr std::size_t maxStatementBytes = 256 * 1024;
    if (sql.size() > maxStatementBytes)
        throw EngineError(ErrorKind::StatementTooLarge, {std::to_string(sql.size())});
    TokenStream tokens(sql, Tokenizer::tokenize(sql));
    return parseTokens(tokens);
}

} // namespace dbupdate::embedded
