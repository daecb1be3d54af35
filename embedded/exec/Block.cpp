// Runs a bound anonymous PL/SQL block: its variables, assignments and the calls of
// DBMS_APPLICATION_INFO, each value evaluated as a SELECT from DUAL would evaluate it.
#include "Executors.h"
#include "ExpressionText.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"
#include "embedded/types/ValueText.h"

#include <algorithm>
#include <map>

namespace dbupdate::embedded {

namespace {

constexpr std::int64_t noHintValue = -1;
// V$SESSION_LONGOPS keeps a bounded number of rows per session; a new row past them takes the
// last one's place.
constexpr std::size_t maxLongOperations = 64;

struct Variable {
    ColumnType type;
    bool integer = false;
    std::optional<std::string> value;
};

using Variables = std::map<std::string, Variable>;

// The value of `value` with the variables as they are now, as text (numbers in Oracle's text
// form).
std::optional<std::string> evaluate(ExecutionContext& context, const BoundBlockValue& value,
                                    const Variables& variables) {
    std::vector<Binding> bindings = value.bindings;
    for (std::size_t i = 0; i < value.variableNames.size(); ++i) {
        const auto& current = variables.at(value.variableNames[i]).value;
        bindings[i] = current ? Binding{*current} : Binding{};
    }
    auto row = context.db.query("SELECT " + expressionText(value.expr), bindings);
    row.step();
    return fieldText(*row, 0);
}

// `value` as a variable of `variable`'s type holds it: ORA-06502 when it does not fit.
std::optional<std::string> converted(ExecutionContext& context, const Variable& variable,
                                     std::optional<std::string> value) {
    if (!value)
        return value;
    if (variable.type.isNumeric()) {
        const std::string function = variable.integer ? "ora_round" : "ora_to_number";
        auto row = context.db.query("SELECT " + function + "(ora_to_number(?1))", *value);
        row.step();
        return fieldText(*row, 0);
    }
    if (variable.type.length > 0 && static_cast<int>(value->size()) > variable.type.length)
        throw EngineError(ErrorKind::PlsqlValueError, {": character string buffer too small"});
    return value;
}

// Oracle cuts what DBMS_APPLICATION_INFO keeps to its columns' sizes, in bytes.
std::optional<std::string> truncated(std::optional<std::string> value, std::size_t bytes) {
    if (value && value->size() > bytes) {
        std::size_t cut = bytes;
        while (cut > 0 && (static_cast<unsigned char>((*value)[cut]) & 0xC0) == 0x80)
            --cut;
        value->resize(cut);
    }
    return value;
}

struct Argument {
    std::optional<std::string> value;
    std::string variable; // an IN OUT argument's variable
};

std::vector<Argument> evaluateArguments(ExecutionContext& context, const BoundBlockStep& call,
                                        const Variables& variables) {
    std::vector<Argument> arguments;
    for (const auto& argument : call.arguments)
        arguments.push_back(Argument{argument.value ? evaluate(context, *argument.value, variables)
                                                    : argument.defaultValue,
                                     argument.variable});
    return arguments;
}

std::string numberText(const std::optional<std::string>& value) {
    return value.value_or("0");
}

void setLongOperation(ExecutionContext& context, std::vector<Argument>& arguments,
                      Variables& variables) {
    auto& rows = context.state.application.longOperations;
    std::int64_t index = noHintValue;
    if (arguments[0].value) {
        try {
            index = std::stoll(*arguments[0].value);
        } catch (const std::exception&) {
            index = noHintValue;
        }
    }
    if (index < 1 || static_cast<std::size_t>(index) > rows.size()) {
        if (rows.size() < maxLongOperations)
            rows.emplace_back();
        index = static_cast<std::int64_t>(rows.size());
        rows[static_cast<std::size_t>(index - 1)] = LongOperation{};
        rows[static_cast<std::size_t>(index - 1)].startTime = context.state.statementTime;
    }
    LongOperation& row = rows[static_cast<std::size_t>(index - 1)];
    row.opName = arguments[2].value;
    try {
        row.target = arguments[3].value ? std::stoll(*arguments[3].value) : 0;
    } catch (const std::exception&) {
        row.target = 0;
    }
    row.sofar = numberText(arguments[5].value);
    row.totalWork = numberText(arguments[6].value);
    row.targetDesc = truncated(arguments[7].value, 32);
    row.units = truncated(arguments[8].value, 32);
    row.lastUpdateTime = context.state.statementTime;
    variables[arguments[0].variable].value = std::to_string(index);
    variables[arguments[1].variable].value = std::to_string(index);
}

void call(ExecutionContext& context, const BoundBlockStep& step, Variables& variables) {
    auto arguments = evaluateArguments(context, step, variables);
    ApplicationInfo& application = context.state.application;
    const std::string& name = step.target;
    if (name == "SET_MODULE") {
        application.module = truncated(arguments[0].value, 48);
        application.action = truncated(arguments[1].value, 32);
    } else if (name == "SET_ACTION") {
        application.action = truncated(arguments[0].value, 32);
    } else if (name == "SET_CLIENT_INFO") {
        application.clientInfo = truncated(arguments[0].value, 64);
    } else {
        setLongOperation(context, arguments, variables);
    }
}

} // namespace

void runBlock(ExecutionContext& context, const BoundBlock& block) {
    Variables variables;
    for (const auto& declared : block.variables) {
        Variable variable{declared.type, declared.integer, std::nullopt};
        if (declared.initial)
            variable.value =
                converted(context, variable, evaluate(context, *declared.initial, variables));
        variables.emplace(declared.name, std::move(variable));
    }
    for (const auto& step : block.steps) {
        switch (step.kind) {
        case BlockStatement::Kind::Null:
            break;
        case BlockStatement::Kind::Assign: {
            Variable& variable = variables.at(step.target);
            variable.value =
                converted(context, variable, evaluate(context, *step.value, variables));
            break;
        }
        case BlockStatement::Kind::Call:
            call(context, step, variables);
            break;
        }
    }
}

} // namespace dbupdate::embedded
