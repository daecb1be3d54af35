// Runs a bound statement through the executor of its kind.
#include "Executors.h"
#include "ViewStatus.h"
#include "common/Overloaded.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

StatementOutcome runStatement(ExecutionContext& context, BoundStatement& statement) {
    loadNamedSequences(context);
    StatementOutcome outcome;
    std::visit(
        Overloaded{
            [&](BoundSelect& select) { outcome.result = runSelect(context, select); },
            [&](BoundInsert& insert) {
                outcome.rowsChanged = runInsert(context, insert);
                outcome.writtenTable = {insert.table->owner, insert.table->name};
            },
            [&](BoundUpdate& update) {
                outcome.rowsChanged = runUpdate(context, update);
                outcome.writtenTable = {update.target.table->owner, update.target.table->name};
            },
            [&](BoundDelete& remove) {
                outcome.rowsChanged = runDelete(context, remove);
                outcome.writtenTable = {remove.target.table->owner, remove.target.table->name};
            },
            [&](BoundMerge& merge) {
                outcome.rowsChanged = runMerge(context, merge);
                outcome.writtenTable = {merge.target.table->owner, merge.target.table->name};
            },
            [&](BoundCreateTable& create) { runCreateTable(context, create); },
            [&](BoundAlterTable& alter) { runAlterTable(context, alter); },
            [&](BoundDrop& drop) { runDrop(context, drop); },
            [&](BoundCreateIndex& create) { runCreateIndex(context, create); },
            [&](BoundCreateSequence& create) { runCreateSequence(context, create); },
            [&](BoundAlterSequence& alter) { runAlterSequence(context, alter); },
            [&](BoundCreateTrigger& create) {
                outcome.triggerStored = runCreateTrigger(context, create);
            },
            [&](BoundTruncate& truncate) { runTruncate(context, truncate); },
            [&](BoundBlock& block) { runBlock(context, block); },
            [&](BoundCreateView& create) {
                runCreateView(context, create);
                outcome.viewStored = create.view.valid;
            },
            // The session runs these itself, outside any statement's transaction.
            [](BoundTransactionControl&) {
                throw EngineError(ErrorKind::Internal, {"exec", "transaction control"});
            },
            [](BoundSessionSetting&) {
                throw EngineError(ErrorKind::Internal, {"exec", "session setting"});
            },
        },
        statement.bound);
    if (statement.properties.definesObjects)
        refreshViewStatus(context, statement);
    return outcome;
}

} // namespace dbupdate::embedded
