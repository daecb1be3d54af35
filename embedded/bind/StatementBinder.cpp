// Binds a whole statement through the binder of its kind.
#include "StatementBinder.h"

#include "common/Overloaded.h"
#include "statement/Binders.h"

namespace dbupdate::embedded {

BoundStatement bindStatement(BindContext& context, const Statement& statement) {
    BoundStatement result{propertiesOf(statement), {}};
    std::visit(
        Overloaded{
            [&](const Select& select) { result.bound = bindSelect(context, select); },
            [&](const Insert& insert) { result.bound = bindInsert(context, insert); },
            [&](const Update& update) { result.bound = bindUpdate(context, update); },
            [&](const Delete& remove) { result.bound = bindDelete(context, remove); },
            [&](const Merge& merge) { result.bound = bindMerge(context, merge); },
            [&](const CreateTable& create) { result.bound = bindCreateTable(context, create); },
            [&](const AlterTable& alter) { result.bound = bindAlterTable(context, alter); },
            [&](const DropObject& drop) { result.bound = bindDrop(context, drop); },
            [&](const CreateIndex& create) { result.bound = bindCreateIndex(context, create); },
            [&](const CreateSequence& create) {
                result.bound = bindCreateSequence(context, create);
            },
            [&](const AlterSequence& alter) { result.bound = bindAlterSequence(context, alter); },
            [&](const CreateTrigger& create) { result.bound = bindCreateTrigger(context, create); },
            [&](const Truncate& truncate) { result.bound = bindTruncate(context, truncate); },
            [&](const Block& block) { result.bound = bindBlock(context, block); },
            [&](const CreateView& create) { result.bound = bindCreateView(context, create); },
            [&](const Commit& commit) { result.bound = bindCommit(commit); },
            [&](const Rollback& rollback) { result.bound = bindRollback(rollback); },
            [&](const Savepoint& savepoint) { result.bound = bindSavepoint(savepoint); },
            [&](const SetTimeZone& zone) { result.bound = bindTimeZone(zone); },
            [&](const SetDdlLockTimeout& timeout) { result.bound = bindDdlLockTimeout(timeout); },
        },
        statement);
    return result;
}

} // namespace dbupdate::embedded
