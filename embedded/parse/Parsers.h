// The parser of each statement kind and of the clauses they share.
#pragma once

#include "TokenStream.h"

#include <memory>
#include <string_view>

namespace dbupdate::embedded {

// Statement.cpp: the whole text to one statement tree. Throws EngineError.
Statement parseStatement(std::string_view sql);

// Expression.cpp
ExprPtr parseExpression(TokenStream& tokens);
// An expression where the grammar wants a condition: ORA-00920 for a bare value.
ExprPtr parseCondition(TokenStream& tokens);
// Select.cpp: from the SELECT keyword.
std::unique_ptr<Select> parseSelect(TokenStream& tokens);
TableReference parseTableReference(TokenStream& tokens);
// Insert.cpp: `(value, …)` after VALUES, a null for each DEFAULT.
std::vector<ExprPtr> parseValueList(TokenStream& tokens);
// A table or inline view of a FROM list and its alias; a join word and USING are never an alias.
TableReference parseFromTable(TokenStream& tokens);

// ColumnDefinition.cpp
ColumnType parseColumnType(TokenStream& tokens);
ColumnDefinition parseColumnDefinition(TokenStream& tokens);
bool startsConstraint(const TokenStream& tokens);
ConstraintDefinition parseConstraint(TokenStream& tokens);
std::vector<Identifier> parseNameList(TokenStream& tokens, NameRole role);
PhysicalAttributes parsePhysicalAttributes(TokenStream& tokens);

// One per statement kind, each called after the words that chose it.
Statement parseCreateTable(TokenStream& tokens);
Statement parseAlterTable(TokenStream& tokens);
Statement parseAlterSession(TokenStream& tokens);
Statement parseDrop(TokenStream& tokens);
Statement parseCreateIndex(TokenStream& tokens, bool unique);
Statement parseCreateSequence(TokenStream& tokens);
Statement parseAlterSequence(TokenStream& tokens);
Statement parseCreateTrigger(TokenStream& tokens, bool orReplace);
Statement parseCreateView(TokenStream& tokens, bool orReplace, bool force);
// CreateTrigger.cpp: a stored trigger's header (its DESCRIPTION) and body read again.
TriggerDefinition parseTriggerDefinition(std::string_view description, std::string_view body);
Statement parseInsert(TokenStream& tokens);
Statement parseUpdate(TokenStream& tokens);
Statement parseDelete(TokenStream& tokens);
Statement parseMerge(TokenStream& tokens);
// SET column = value, … and, where `rowsAllowed` (UPDATE, not MERGE), (column, …) = (subquery).
std::vector<Assignment> parseAssignments(TokenStream& tokens, bool rowsAllowed);
Statement parseTruncate(TokenStream& tokens);
// Block.cpp: from DECLARE or BEGIN.
Statement parseBlock(TokenStream& tokens);
// Transaction.cpp
Statement parseCommit(TokenStream& tokens);
Statement parseRollback(TokenStream& tokens);
Statement parseSavepoint(TokenStream& tokens);

} // namespace dbupdate::embedded
