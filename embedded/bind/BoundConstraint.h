// A constraint bound against its table: its columns, condition or parent key resolved, and
// the rules that need no rows checked. What the executor then checks the rows against and
// installs.
#pragma once

#include "BoundStoredTexts.h"
#include "embedded/parse/SyntaxTree.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

struct BoundConstraint {
    const ConstraintDefinition* definition = nullptr;
    char type = 'P'; // P, U, R, or C (NOT NULL and conditions)
    bool notNull = false;
    // The name as written, checked free; else the executor gives it a system name.
    std::optional<std::string> writtenName;
    std::size_t textOrder = 0; // system names follow the order of the statement's text
    std::vector<std::string> columns;
    std::string searchCondition;             // C
    std::shared_ptr<const BoundCheck> check; // C, not NOT NULL: the condition bound
    // R: the parent table and the key of it the columns refer to.
    std::string parentOwner;
    std::string parentTable;
    std::vector<std::string> referencedColumns;
    std::string parentKeyName; // a key there already
    // A key of the same statement, by its place among the statement's constraints.
    std::optional<std::size_t> parentKeyInStatement;
};

} // namespace dbupdate::embedded
