// Parses ALTER TABLE name ADD / DROP / SET UNUSED / DROP UNUSED COLUMNS / MODIFY / RENAME COLUMN /
// RENAME TO, and ENABLE / DISABLE [VALIDATE | NOVALIDATE] CONSTRAINT.
#include "Parsers.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

using Action = AlterTable::Action;

void parseAdd(TokenStream& tokens, AlterTable& alter) {
    if (startsConstraint(tokens)) {
        alter.action = Action::AddConstraint;
        alter.constraint = parseConstraint(tokens);
        return;
    }
    alter.action = Action::AddColumns;
    if (!tokens.acceptSymbol("(")) {
        alter.columns.push_back(parseColumnDefinition(tokens));
        return;
    }
    if (startsConstraint(tokens)) {
        alter.action = Action::AddConstraint;
        alter.constraint = parseConstraint(tokens);
        tokens.expectSymbol(")");
        return;
    }
    do {
        alter.columns.push_back(parseColumnDefinition(tokens));
    } while (tokens.acceptSymbol(","));
    tokens.expectSymbol(")");
}

void parseDrop(TokenStream& tokens, AlterTable& alter) {
    if (tokens.acceptKeyword("CONSTRAINT")) {
        alter.action = Action::DropConstraint;
        alter.names.push_back(tokens.name(NameRole::Constraint));
    } else if (tokens.acceptKeyword("PRIMARY")) {
        tokens.expectKeyword("KEY");
        alter.action = Action::DropPrimaryKey;
    } else if (tokens.isKeyword("UNUSED") && tokens.isKeyword("COLUMNS", 1)) {
        tokens.next();
        tokens.next();
        alter.action = Action::DropUnusedColumns;
        // CHECKPOINT n drops in batches: unneeded where one statement does it all.
        if (tokens.isKeyword("CHECKPOINT"))
            throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    } else if (tokens.acceptKeyword("COLUMN")) {
        alter.action = Action::DropColumns;
        alter.names.push_back(tokens.name(NameRole::Column));
    } else if (tokens.isSymbol("(")) {
        alter.action = Action::DropColumns;
        alter.names = parseNameList(tokens, NameRole::Column);
    } else {
        tokens.fail(ErrorKind::InvalidAlterOption);
    }
    if (tokens.isKeyword("CASCADE") || tokens.isKeyword("KEEP"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
}

ColumnModification parseModification(TokenStream& tokens) {
    ColumnModification modification;
    modification.name = tokens.name(NameRole::Column);
    const Token& next = tokens.peek();
    if (next.type == TokenType::Word && next.text != "DEFAULT" && next.text != "NOT" &&
        next.text != "NULL" && next.text != "CONSTRAINT")
        modification.type = parseColumnType(tokens);
    if (tokens.acceptKeyword("DEFAULT")) {
        const std::size_t begin = tokens.position();
        modification.defaultValue = parseExpression(tokens);
        modification.defaultText = tokens.sourceUntilNext(begin);
    }
    if (tokens.acceptKeyword("CONSTRAINT")) {
        modification.constraintName = tokens.name(NameRole::Constraint);
        if (!tokens.isKeyword("NOT"))
            tokens.fail(ErrorKind::MissingKeyword);
    }
    if (tokens.acceptKeyword("NOT")) {
        tokens.expectKeyword("NULL");
        modification.notNull = true;
    } else if (tokens.acceptKeyword("NULL")) {
        modification.notNull = false;
    }
    if (!modification.type && !modification.defaultValue && !modification.notNull)
        tokens.fail(ErrorKind::MissingKeyword);
    return modification;
}

// [VALIDATE | NOVALIDATE] after ENABLE or DISABLE, before or after CONSTRAINT name.
void parseValidation(TokenStream& tokens, AlterTable& alter) {
    if (tokens.acceptKeyword("VALIDATE"))
        alter.validate = true;
    else if (tokens.acceptKeyword("NOVALIDATE"))
        alter.validate = false;
}

void parseStateChange(TokenStream& tokens, AlterTable& alter) {
    alter.action =
        tokens.acceptKeyword("ENABLE") ? Action::EnableConstraint : Action::DisableConstraint;
    if (alter.action == Action::DisableConstraint)
        tokens.expectKeyword("DISABLE");
    parseValidation(tokens, alter);
    // PRIMARY KEY, UNIQUE (…), ALL TRIGGERS, ROW MOVEMENT, TABLE LOCK
    if (!tokens.isKeyword("CONSTRAINT"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    tokens.next();
    alter.names.push_back(tokens.name(NameRole::Constraint));
    if (alter.action == Action::DisableConstraint)
        alter.cascade = tokens.acceptKeyword("CASCADE");
    if (tokens.isKeyword("KEEP") || tokens.isKeyword("DROP") || tokens.isKeyword("USING") ||
        tokens.isKeyword("EXCEPTIONS"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
}

// MODIFY CONSTRAINT name ENABLE | DISABLE [VALIDATE | NOVALIDATE]
void parseModifyConstraint(TokenStream& tokens, AlterTable& alter) {
    alter.names.push_back(tokens.name(NameRole::Constraint));
    if (tokens.acceptKeyword("ENABLE"))
        alter.action = Action::EnableConstraint;
    else if (tokens.acceptKeyword("DISABLE"))
        alter.action = Action::DisableConstraint;
    else
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    parseValidation(tokens, alter);
    if (alter.action == Action::DisableConstraint)
        alter.cascade = tokens.acceptKeyword("CASCADE");
}

void parseModify(TokenStream& tokens, AlterTable& alter) {
    alter.action = Action::ModifyColumns;
    if (tokens.acceptKeyword("CONSTRAINT")) {
        parseModifyConstraint(tokens, alter);
        return;
    }
    if (tokens.isKeyword("PRIMARY"))
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    if (!tokens.acceptSymbol("(")) {
        alter.modifications.push_back(parseModification(tokens));
        return;
    }
    do {
        alter.modifications.push_back(parseModification(tokens));
    } while (tokens.acceptSymbol(","));
    tokens.expectSymbol(")");
}

} // namespace

Statement parseAlterTable(TokenStream& tokens) {
    AlterTable alter;
    alter.table = tokens.objectName(NameRole::Table);
    if (tokens.acceptKeyword("ADD")) {
        parseAdd(tokens, alter);
    } else if (tokens.acceptKeyword("DROP")) {
        parseDrop(tokens, alter);
    } else if (tokens.isKeyword("SET") && tokens.isKeyword("UNUSED", 1)) {
        tokens.next();
        tokens.next();
        alter.action = Action::DropColumns;
        alter.setUnused = true;
        if (tokens.acceptKeyword("COLUMN"))
            alter.names.push_back(tokens.name(NameRole::Column));
        else if (tokens.isSymbol("("))
            alter.names = parseNameList(tokens, NameRole::Column);
        else
            tokens.fail(ErrorKind::InvalidAlterOption);
    } else if (tokens.acceptKeyword("MODIFY")) {
        parseModify(tokens, alter);
    } else if (tokens.isKeyword("RENAME") && tokens.isKeyword("COLUMN", 1)) {
        tokens.next();
        tokens.next();
        alter.action = Action::RenameColumn;
        alter.names.push_back(tokens.name(NameRole::Column));
        tokens.expectKeyword("TO");
        alter.names.push_back(tokens.name(NameRole::Column));
    } else if (tokens.isKeyword("RENAME") && tokens.isKeyword("TO", 1)) {
        tokens.next();
        tokens.next();
        alter.action = Action::RenameTable;
        alter.names.push_back(tokens.name(NameRole::Table));
    } else if (tokens.isKeyword("ENABLE") || tokens.isKeyword("DISABLE")) {
        parseStateChange(tokens, alter);
    } else if (tokens.isKeyword("RENAME") || tokens.isKeyword("MOVE")) {
        throw EngineError(ErrorKind::Unimplemented, {}, tokens.position());
    } else {
        tokens.fail(ErrorKind::InvalidAlterOption);
    }
    tokens.expectEnd();
    return alter;
}

} // namespace dbupdate::embedded
