// An anonymous block bound before it runs: its variables, and each statement with its values
// and the procedure it calls resolved. What the executor then evaluates step by step.
#pragma once

#include "Binding.h"
#include "BoundExpression.h"
#include "Source.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

// A value, bound over the variables declared before it and the package's constant.
struct BoundBlockValue {
    // The variables as ?1… in the order of `variableNames`, their values given when it runs;
    // owned apart, so that the bound expression's columns survive a move.
    std::unique_ptr<Source> variables;
    std::unique_ptr<Source> constants;
    std::vector<std::string> variableNames;
    std::vector<Binding> bindings; // the variables' places first, then the literals
    BoundExpr expr;
};

struct BoundBlockVariable {
    std::string name;
    ColumnType type;
    bool integer = false;
    std::optional<BoundBlockValue> initial;
};

struct BoundBlockArgument {
    std::optional<BoundBlockValue> value; // none: the parameter's default
    std::optional<std::string> defaultValue;
    std::string variable; // an IN OUT argument's variable
};

struct BoundBlockStep {
    BlockStatement::Kind kind = BlockStatement::Kind::Null;
    std::string target;                        // Assign: the variable; Call: the procedure
    std::optional<BoundBlockValue> value;      // Assign
    std::vector<BoundBlockArgument> arguments; // Call: one per parameter, in their order
};

struct BoundBlock {
    const Block* syntax = nullptr;
    std::vector<BoundBlockVariable> variables; // in declared order
    std::vector<BoundBlockStep> steps;
};

} // namespace dbupdate::embedded
