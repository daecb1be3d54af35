// The statement kinds, listed once, with what running each one asks of its transaction.
#include "StatementKinds.h"

#include "common/Overloaded.h"

namespace dbupdate::embedded {

namespace {

bool drawsSequenceNumbers(const Expr* expr) {
    if (!expr)
        return false;
    if (expr->kind == Expr::Kind::Sequence && expr->sequenceValue == Expr::SequenceValue::Next)
        return true;
    for (const auto& arg : expr->args)
        if (drawsSequenceNumbers(arg.get()))
            return true;
    return false;
}

// NEXTVAL in a query's select list writes the sequence.
bool queryWrites(const Select& select) {
    for (const auto& item : select.items)
        if (drawsSequenceNumbers(item.expr.get()))
            return true;
    return false;
}

constexpr StatementProperties definition{.definesObjects = true, .writes = true};
constexpr StatementProperties change{.writes = true};
constexpr StatementProperties transactionControl{.controlsTransaction = true};
constexpr StatementProperties sessionSetting{.setsSession = true};

} // namespace

StatementProperties propertiesOf(const Statement& statement) {
    // No default case: a new kind does not compile until it is listed here.
    return std::visit(
        Overloaded{
            [](const Select& select) { return StatementProperties{.writes = queryWrites(select)}; },
            [](const Insert&) { return change; },
            [](const Update&) { return change; },
            [](const Delete&) { return change; },
            [](const Merge&) { return change; },
            [](const CreateTable&) { return definition; },
            [](const AlterTable&) { return definition; },
            [](const DropObject&) { return definition; },
            [](const CreateIndex&) { return definition; },
            [](const CreateSequence&) { return definition; },
            [](const AlterSequence&) { return definition; },
            [](const CreateTrigger&) { return definition; },
            [](const CreateView&) { return definition; },
            [](const Truncate&) { return definition; },
            [](const Commit&) { return transactionControl; },
            [](const Rollback&) { return transactionControl; },
            [](const Savepoint&) { return transactionControl; },
            [](const SetTimeZone&) { return sessionSetting; },
            [](const SetDdlLockTimeout&) { return sessionSetting; },
            // A block sets only the session's own state.
            [](const Block&) { return StatementProperties{}; },
        },
        statement);
}

} // namespace dbupdate::embedded
