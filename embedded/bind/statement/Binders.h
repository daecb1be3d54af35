// The binder of each statement kind, as bindStatement dispatches to them.
#pragma once

#include "embedded/bind/BoundStatement.h"

#include <cstdint>

namespace dbupdate::embedded {

// The MINVALUE of a descending sequence that names none, as Oracle has it.
inline constexpr std::int64_t smallestDescending = -999999999999999999;

BoundSelect bindSelect(BindContext& context, const Select& select);
BoundInsert bindInsert(BindContext& context, const Insert& insert);
BoundUpdate bindUpdate(BindContext& context, const Update& update);
BoundDelete bindDelete(BindContext& context, const Delete& remove);
BoundMerge bindMerge(BindContext& context, const Merge& merge);
BoundBlock bindBlock(BindContext& context, const Block& block);
BoundAlterTable bindAlterTable(BindContext& context, const AlterTable& alter);
BoundCreateTable bindCreateTable(BindContext& context, const CreateTable& create);
BoundDrop bindDrop(BindContext& context, const DropObject& drop);
BoundCreateIndex bindCreateIndex(BindContext& context, const CreateIndex& create);
BoundCreateSequence bindCreateSequence(BindContext& context, const CreateSequence& create);
BoundAlterSequence bindAlterSequence(BindContext& context, const AlterSequence& alter);
BoundCreateTrigger bindCreateTrigger(BindContext& context, const CreateTrigger& create);
BoundCreateView bindCreateView(BindContext& context, const CreateView& create);
BoundTruncate bindTruncate(BindContext& context, const Truncate& truncate);
BoundTransactionControl bindCommit(const Commit& commit);
BoundTransactionControl bindRollback(const Rollback& rollback);
BoundTransactionControl bindSavepoint(const Savepoint& savepoint);
BoundSessionSetting bindTimeZone(const SetTimeZone& zone);
BoundSessionSetting bindDdlLockTimeout(const SetDdlLockTimeout& timeout);
// The table an UPDATE, DELETE or MERGE names, with its alias.
BoundTarget bindTarget(BindContext& context, const TableReference& reference);
// ORA-25128 when a constraint of `table` is DISABLE VALIDATE: its rows may not change.
void refuseChangeOfValidatedTable(const TableInfo& table);

} // namespace dbupdate::embedded
