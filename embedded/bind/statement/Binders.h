// The binder of each statement kind, as bindStatement dispatches to them.
#pragma once

#include "embedded/bind/BoundStatement.h"

namespace dbupdate::embedded {

BoundSelect bindSelect(ExecutionContext& context, const Select& select);
BoundInsert bindInsert(ExecutionContext& context, const Insert& insert);
BoundUpdate bindUpdate(ExecutionContext& context, const Update& update);
BoundDelete bindDelete(ExecutionContext& context, const Delete& remove);
// The table an UPDATE or DELETE names, with its alias.
BoundTarget bindTarget(ExecutionContext& context, const TableReference& reference);

} // namespace dbupdate::embedded
