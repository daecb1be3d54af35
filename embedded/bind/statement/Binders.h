// The binder of each statement kind, as bindStatement dispatches to them.
#pragma once

#include "embedded/bind/BoundStatement.h"

namespace dbupdate::embedded {

BoundSelect bindSelect(ExecutionContext& context, const Select& select);
BoundInsert bindInsert(ExecutionContext& context, const Insert& insert);
BoundUpdate bindUpdate(ExecutionContext& context, const Update& update);
BoundDelete bindDelete(ExecutionContext& context, const Delete& remove);
BoundDrop bindDrop(ExecutionContext& context, const DropObject& drop);
BoundCreateIndex bindCreateIndex(ExecutionContext& context, const CreateIndex& create);
BoundCreateSequence bindCreateSequence(ExecutionContext& context, const CreateSequence& create);
BoundCreateTrigger bindCreateTrigger(ExecutionContext& context, const CreateTrigger& create);
BoundCreateView bindCreateView(ExecutionContext& context, const CreateView& create);
BoundTruncate bindTruncate(ExecutionContext& context, const Truncate& truncate);
// The table an UPDATE or DELETE names, with its alias.
BoundTarget bindTarget(ExecutionContext& context, const TableReference& reference);

} // namespace dbupdate::embedded
