// The BEFORE EACH ROW triggers of an INSERT or UPDATE: their state noted, then their :NEW
// assignments written into the statement's values.
#include "RowTriggers.h"

#include "ExpressionText.h"
#include "TableColumns.h"
#include "embedded/error/EngineError.h"
#include "embedded/functions/SqlFunctions.h"
#include "embedded/storage/ErrorSlot.h"

namespace dbupdate::embedded {

namespace {

// Each assignment may name a value twice; a body that doubles it on every line would make
// text beyond any statement's size.
constexpr std::size_t maxValueBytes = 1024 * 1024;

} // namespace

std::string recordTriggerStates(ExecutionContext& context, const BoundRowTriggers& triggers) {
    for (const TriggerValidity& trigger : triggers.validity)
        context.catalog.setTriggerValid(trigger.owner, trigger.name, trigger.valid);
    if (!triggers.invalid)
        return {};
    return raiseErrorSql(ErrorKind::TriggerInvalid, {*triggers.invalid});
}

void applyRowTriggers(const TableInfo& table, BoundRowTriggers& triggers,
                      std::vector<NewValue>& values, std::vector<bool>& assigned) {
    for (const BoundTriggerAssignment& assignment : triggers.assignments) {
        // :NEW.x is x's value as the row holds it: converted to x's type.
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const NewValue& value = values[i];
            triggers.newRow->columns[i].sql =
                value.stored ? value.sql
                             : storedValue(table, table.columns[i], value.sql, NullCheck::Nullable,
                                           value.repeatable);
        }
        std::string sql = expressionText(assignment.value);
        if (sql.size() > maxValueBytes)
            throw EngineError(ErrorKind::StatementTooLarge, {std::to_string(sql.size())});
        values[assignment.column] = NewValue{"(" + sql + ")", false, false};
        assigned[assignment.column] = true;
    }
}

} // namespace dbupdate::embedded
