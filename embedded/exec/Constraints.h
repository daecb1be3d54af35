// Creating and dropping constraints, shared by CREATE TABLE, ALTER TABLE and DROP.
#pragma once

#include "ExecutionContext.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// The name a new constraint gets: the one written (ORA-02264 when taken, also by `pending`
// names of the same statement) or a new SYS_Cnnnnnn.
std::string constraintName(ExecutionContext& context, const std::string& owner,
                           const std::optional<Identifier>& written,
                           const std::vector<std::string>& pending);

// Whether the table may hold rows a new constraint must be checked against.
enum class ExistingRows { Possible, None };

// Adds `definition` (already named) to `table`, checking the rows already there.
void addConstraint(ExecutionContext& context, const TableInfo& table,
                   const ConstraintDefinition& definition, const std::string& name,
                   bool generatedName, ExistingRows rows = ExistingRows::Possible);

// Removes a constraint with what enforces it. `cascade` also drops the foreign keys that
// refer to a key; without it they make it ORA-02273.
void dropConstraint(ExecutionContext& context, const TableInfo& table,
                    const ConstraintInfo& constraint, bool cascade);

// Drops the SQLite triggers that enforce a foreign key.
void dropForeignKeyTriggers(ExecutionContext& context, const ConstraintInfo& foreignKey);

std::string notNullCondition(const std::string& column);

} // namespace dbupdate::embedded
