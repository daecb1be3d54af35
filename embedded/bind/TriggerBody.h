// A BEFORE EACH ROW trigger's body against its table: whether it compiles, decided from the
// catalogue alone, the :NEW and :OLD rows its assignments read, and the columns it names.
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

// True when the stored trigger names `column` (in its header or its body).
bool triggerNamesColumn(const TriggerInfo& trigger, const std::string& column);

} // namespace dbupdate::embedded
