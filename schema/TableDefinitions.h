// The tables the upgrade creates (all but DATABASE_INFO), in the order the run reaches them.
#pragma once

#include "TableDefinition.h"

#include <span>
#include <string_view>

namespace dbupdate::schema {

std::span<const TableDefinition> tableDefinitions();

// The definition of a created table by its upper-case name; throws std::out_of_range for a
// name that is not one of them.
const TableDefinition& table(std::string_view name);

} // namespace dbupdate::schema
