// Binds a whole statement through the binder of its kind.
#include "StatementBinder.h"

#include "common/Overloaded.h"
#include "statement/Binders.h"

namespace dbupdate::embedded {

namespace {

using ControlAction = BoundTransactionControl::Action;

} // namespace

BoundStatement bindStatement(BindContext& context, const Statement& statement) {
    BoundStatement result{propertiesOf(statement), {}};
    std::visit(
        Overloaded{
            [&](const Select& select) { result.bound = bindSelect(context, select); },
            [&](const Insert& insert) { result.bound = bindInsert(context, insert); },
            [&](const Update& update) { result.bound = bindUpdate(context, update); },
            [&](const Delete& remove) { result.bound = bindDelete(context, remove); },
            [&](const CreateTable& create) { result.bound = bindCreateTable(context, create); },
            [&](const AlterTable& alter) { result.bound = bindAlterTable(context, alter); },
            [&](const DropObject& drop) { result.bound = bindDrop(context, drop); },
            [&](const CreateIndex& create) { result.bound = bindCreateIndex(context, create); },
            [&](const CreateSequence& create) {
                result.bound = bindCreateSequence(context, create);
            },
            [&](const CreateTrigger& create) { result.bound = bindCreateTrigger(context, create); },
            [&](const Truncate& truncate) { result.bound = bindTruncate(context, truncate); },
            [&](const Block& block) { result.bound = bindBlock(context, block); },
            [&](const CreateView& create) { result.bound = bindCreateView(context, create); },
            [&](const Commit&) {
                result.bound = BoundTransactionControl{ControlAction::Commit, {}};
            },
            [&](const Rollback& rollback) {
                result.bound = rollback.savepoint
                                   ? BoundTransactionControl{ControlAction::RollbackTo,
                                                             rollback.savepoint->name}
                                   : BoundTransactionControl{ControlAction::Rollback, {}};
            },
            [&](const Savepoint& savepoint) {
                result.bound =
                    BoundTransactionControl{ControlAction::Savepoint, savepoint.name.name};
            },
            [&](const SetTimeZone& zone) {
                result.bound = BoundSessionSetting{zone.zone, {}};
            },
            [&](const SetDdlLockTimeout& timeout) {
                result.bound = BoundSessionSetting{{}, timeout.seconds};
            },
        },
        statement);
    return result;
}

} // namespace dbupdate::embedded
