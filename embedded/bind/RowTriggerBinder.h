// Binds the BEFORE EACH ROW triggers an INSERT or UPDATE fires: each compiled against the table
// as Oracle recompiles an invalid trigger when it fires, and the assignments of those that
// compile bound over the :NEW and :OLD rows.
#pragma once

#include "BindContext.h"
#include "BoundStoredTexts.h"

#include <vector>

namespace dbupdate::embedded {

enum class TriggerEvent { Insert, Update };

// The row triggers `event` fires on `table`; `updated` (for an UPDATE, in table order) says
// which columns its SET list names. Their assignments' literals go to `bindings`.
BoundRowTriggers bindRowTriggers(BindContext& context, const TableInfo& table, TriggerEvent event,
                                 const std::vector<bool>& updated, std::vector<Binding>& bindings);

} // namespace dbupdate::embedded
