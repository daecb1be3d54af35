// Creating and dropping constraints, shared by CREATE TABLE, ALTER TABLE and DROP.
#pragma once

#include "ExecutionContext.h"
#include "embedded/bind/BoundConstraint.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// Whether the table may hold rows a new constraint must be checked against.
enum class ExistingRows { Possible, None };

// Adds a bound constraint to `table` as `name`, checking the rows already there. A foreign key
// refers to the parent's key `parentKeyName`.
void addConstraint(ExecutionContext& context, const TableInfo& table, const BoundConstraint& bound,
                   const std::string& name, const std::string& parentKeyName = {},
                   ExistingRows rows = ExistingRows::Possible);

// The names of one statement's bound constraints: as written, or system names drawn in the
// order of the text, each one skipping the names the text gives.
std::vector<std::string> constraintNames(ExecutionContext& context, const std::string& owner,
                                         const std::vector<BoundConstraint>& constraints);

// Adds the bound constraints of one statement in their order, each seeing the ones before it,
// named as written or with system names drawn in the order of the text.
void addConstraints(ExecutionContext& context, const TableInfo& table,
                    const std::vector<BoundConstraint>& constraints);

// Removes a constraint with what enforces it, and the foreign keys that refer to it (the binder
// refused those unless they go with it).
void dropConstraint(ExecutionContext& context, const TableInfo& table,
                    const ConstraintInfo& constraint);

// ENABLE [VALIDATE | NOVALIDATE]: checks the rows (a key's always, since its unique index
// needs them to agree; the others' when `validate`), then enforces the constraint again. A
// check condition comes bound as `condition`.
void enableConstraint(ExecutionContext& context, const TableInfo& table,
                      const ConstraintInfo& constraint, bool validate, const BoundCheck* condition);

// DISABLE: nothing enforces the constraint any more (a key loses the index it made, and the
// enabled foreign keys that refer to it, which the binder let through only with CASCADE, are
// disabled too). With `validate` (DISABLE VALIDATE) it stays valid: rows not yet validated are
// checked first (a check condition comes bound as `condition`), and the binders then refuse
// every change of the table.
void disableConstraint(ExecutionContext& context, const TableInfo& table,
                       const ConstraintInfo& constraint, bool validate,
                       const BoundCheck* condition);

// The ON DELETE SET NULL rules of `child`'s foreign keys made again: whether they refuse a
// NOT NULL column follows the columns as they are now.
void refreshSetNullRules(ExecutionContext& context, const TableInfo& child);

// Drops the SQLite triggers that enforce a foreign key.
void dropForeignKeyTriggers(ExecutionContext& context, const ConstraintInfo& foreignKey);

std::string notNullCondition(const std::string& column);

} // namespace dbupdate::embedded
