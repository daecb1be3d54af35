// The texts the catalogue keeps, bound for the statement that uses them: a column's DEFAULT, a
// CHECK condition, the row triggers a change fires. The executor only writes them out.
#pragma once

#include "Binding.h"
#include "BoundExpression.h"
#include "Source.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

// A value that needs no row (a DEFAULT), with its own literals.
struct BoundValue {
    std::vector<Binding> bindings;
    BoundExpr value;
};

// A condition over one form of a table's row, with its own literals.
struct BoundCondition {
    std::unique_ptr<Source> row; // owned apart: `condition` points at its columns
    std::vector<Binding> bindings;
    BoundExpr condition;
};

// A CHECK condition over the rows present and over the row being written (NEW.).
struct BoundCheck {
    BoundCondition present;
    BoundCondition newRow;
};

struct BoundTriggerAssignment {
    std::size_t column = 0; // the :NEW column assigned, in table order
    BoundExpr value;        // over the :NEW and :OLD rows
};

// A trigger whose state of compilation the statement changes.
struct TriggerValidity {
    std::string owner;
    std::string name;
    bool valid = false;
};

// The BEFORE EACH ROW triggers of an INSERT or UPDATE, compiled against the table as Oracle
// recompiles an invalid trigger when it fires.
struct BoundRowTriggers {
    // The rows the assignments read, owned apart so that they survive a move. What :NEW
    // columns hold is the executor's to fill in before it writes each assignment.
    std::unique_ptr<Source> newRow;
    std::unique_ptr<Source> oldRow;
    std::vector<BoundTriggerAssignment> assignments; // of the firing triggers, in order
    std::vector<TriggerValidity> validity;           // for the catalogue
    // A trigger that fires and does not compile, as OWNER.NAME: each row written fails.
    std::optional<std::string> invalid;
};

} // namespace dbupdate::embedded
