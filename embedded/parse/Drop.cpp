// Parses DROP TABLE [CASCADE CONSTRAINTS] [PURGE], DROP INDEX, DROP SEQUENCE, DROP TRIGGER and
// DROP VIEW [CASCADE CONSTRAINTS].
#include "Parsers.h"

namespace dbupdate::embedded {

Statement parseDrop(TokenStream& tokens) {
    DropObject drop;
    if (tokens.acceptKeyword("TABLE")) {
        drop.type = DropObject::Type::Table;
        drop.name = tokens.objectName(NameRole::Table);
        if (tokens.acceptKeyword("CASCADE")) {
            tokens.expectKeyword("CONSTRAINTS");
            drop.cascadeConstraints = true;
        }
        tokens.acceptKeyword("PURGE");
    } else if (tokens.acceptKeyword("INDEX")) {
        drop.type = DropObject::Type::Index;
        drop.name = tokens.objectName(NameRole::Index);
    } else if (tokens.acceptKeyword("SEQUENCE")) {
        drop.type = DropObject::Type::Sequence;
        drop.name = tokens.objectName(NameRole::Sequence);
    } else if (tokens.acceptKeyword("TRIGGER")) {
        drop.type = DropObject::Type::Trigger;
        drop.name = tokens.objectName(NameRole::Trigger);
    } else if (tokens.acceptKeyword("VIEW")) {
        drop.type = DropObject::Type::View;
        drop.name = tokens.objectName(NameRole::Table);
        if (tokens.acceptKeyword("CASCADE")) {
            tokens.expectKeyword("CONSTRAINTS");
            drop.cascadeConstraints = true;
        }
    } else {
        tokens.fail(ErrorKind::InvalidDropOption);
    }
    tokens.expectEnd();
    return drop;
}

} // namespace dbupdate::embedded
