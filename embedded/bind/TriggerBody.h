// A BEFORE EACH ROW trigger's body against its table: whether it compiles, decided from the
// catalogue alone, and the :NEW and :OLD rows its assignments read.
#pragma once

#include "BindContext.h"
#include "ExpressionBinder.h"
#include "Source.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

inline constexpr const char* newRowName = ":NEW";
inline constexpr const char* oldRowName = ":OLD";

// The table's columns as `correlation` (:NEW or :OLD) names them; each reads NULL until the
// executor says what the row holds.
Source triggerRowSource(const TableInfo& table, const char* correlation);

// What an assignment of the body may hold.
ExpressionRules triggerAssignmentRules();

// What the body fails to compile on, as USER_ERRORS shows it; empty when it compiles.
std::vector<std::string> triggerCompileErrors(BindContext& context, const TableInfo& table,
                                              const TriggerDefinition& definition);

} // namespace dbupdate::embedded
