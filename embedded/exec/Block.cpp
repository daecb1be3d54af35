// Runs an anonymous PL/SQL block: its variables, assignments and the calls of
// DBMS_APPLICATION_INFO, each value evaluated as a SELECT from DUAL would evaluate it.
#include "Executors.h"
#include "ExpressionTranslator.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"
#include "embedded/types/ValueText.h"

#include <algorithm>
#include <map>

namespace dbupdate::embedded {

namespace {

constexpr const char* package = "DBMS_APPLICATION_INFO";
constexpr const char* noHint = "SET_SESSION_LONGOPS_NOHINT";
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

[[noreturn]] void compileError(const BlockStatement& at, const std::string& message) {
    throw EngineError(ErrorKind::PlsqlCompile,
                      {std::to_string(at.line), std::to_string(at.column), message});
}

std::string dotted(const std::vector<Identifier>& names) {
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ".") + name.name;
    return text;
}

// What a PL/SQL expression may name here: the block's variables and the package constant.
void checkNames(const Expr& expr, const Variables& variables, const BlockStatement& at) {
    if (expr.kind == Expr::Kind::Column) {
        const bool known = expr.names.size() == 1
                               ? variables.count(expr.names[0].name) > 0
                               : expr.names.size() == 2 && expr.names[0].name == package &&
                                     expr.names[1].name == noHint;
        if (!known)
            compileError(at, "PLS-00201: identifier '" + dotted(expr.names) + "' must be declared");
    }
    if (expr.kind == Expr::Kind::Subquery || expr.kind == Expr::Kind::Exists || expr.subquery)
        compileError(at, "PLS-00405: subquery not allowed in this context");
    if (expr.kind == Expr::Kind::Sequence || expr.kind == Expr::Kind::Pseudo)
        if (expr.kind == Expr::Kind::Sequence || expr.pseudocolumn == "ROWNUM")
            throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
    for (const auto& arg : expr.args)
        checkNames(*arg, variables, at);
}

// The value of `expr`, as text (numbers in Oracle's text form); `number` tells which it is.
std::optional<std::string> evaluate(ExecutionContext& context, const Expr& expr,
                                    const Variables& variables, const BlockStatement& at,
                                    bool& number) {
    checkNames(expr, variables, at);
    std::vector<Binding> bindings;
    Source locals;
    locals.name = ":BLOCK";
    for (const auto& [name, variable] : variables) {
        bindings.push_back(variable.value ? Binding{*variable.value} : Binding{});
        const std::string parameter = "?" + std::to_string(bindings.size());
        const bool numeric = variable.type.isNumeric();
        locals.columns.push_back(
            SourceColumn{name, numeric ? "ora_to_number(" + parameter + ")" : parameter,
                         variable.type, numeric});
    }
    Source constants;
    constants.name = package;
    constants.columns.push_back(
        SourceColumn{noHint, std::to_string(noHintValue), ColumnType{}, true});
    ExpressionTranslator translator(context, std::vector<const Source*>{&locals, &constants},
                                    bindings);
    const Translated translated = translator.translate(expr, ExpressionRules{});
    number = translated.kind == ValueKind::Number;
    auto& statement = context.db.prepare("SELECT " + translated.sql);
    StatementReset reset(statement);
    bindAll(statement, bindings);
    std::vector<std::optional<std::string>> row;
    readRow(statement, row);
    return row.at(0);
}

// `value` as a variable of `variable`'s type holds it: ORA-06502 when it does not fit.
std::optional<std::string> converted(ExecutionContext& context, const Variable& variable,
                                     std::optional<std::string> value) {
    if (!value)
        return value;
    if (variable.type.isNumeric()) {
        const std::string function = variable.integer ? "ora_round" : "ora_to_number";
        auto& statement = context.db.prepare("SELECT " + function + "(ora_to_number(?1))");
        StatementReset reset(statement);
        statement.bind(1, std::string_view{*value});
        std::vector<std::optional<std::string>> row;
        readRow(statement, row);
        return row.at(0);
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

struct Parameter {
    const char* name;
    bool inOut = false;
    std::optional<std::string> defaultValue; // none: required
    bool hasDefault = false;
};

struct Procedure {
    const char* name;
    std::vector<Parameter> parameters;
};

Parameter required(const char* name, bool inOut = false) {
    return Parameter{name, inOut, std::nullopt, false};
}

Parameter optional(const char* name, std::optional<std::string> defaultValue) {
    return Parameter{name, false, std::move(defaultValue), true};
}

const std::vector<Procedure>& procedures() {
    static const std::vector<Procedure> all = {
        {"SET_MODULE", {required("MODULE_NAME"), required("ACTION_NAME")}},
        {"SET_ACTION", {required("ACTION_NAME")}},
        {"SET_CLIENT_INFO", {required("CLIENT_INFO")}},
        {"SET_SESSION_LONGOPS",
         {required("RINDEX", true), required("SLNO", true), optional("OP_NAME", std::nullopt),
          optional("TARGET", "0"), optional("CONTEXT", "0"), optional("SOFAR", "0"),
          optional("TOTALWORK", "0"), optional("TARGET_DESC", "unknown target"),
          optional("UNITS", std::nullopt)}},
    };
    return all;
}

struct BoundArgument {
    std::optional<std::string> value;
    std::string variable; // an IN OUT argument's variable
};

std::vector<BoundArgument> bindArguments(ExecutionContext& context, const Procedure& procedure,
                                         const BlockStatement& call, const Variables& variables) {
    const std::string wrongCall =
        std::string("PLS-00306: wrong number or types of arguments in call to '") + procedure.name +
        "'";
    const auto& parameters = procedure.parameters;
    std::vector<const CallArgument*> given(parameters.size(), nullptr);
    std::size_t position = 0;
    bool named = false;
    for (const auto& argument : call.arguments) {
        std::size_t index = position;
        if (argument.name) {
            named = true;
            const auto found =
                std::find_if(parameters.begin(), parameters.end(),
                             [&](const Parameter& p) { return argument.name->name == p.name; });
            if (found == parameters.end())
                compileError(call, wrongCall);
            index = static_cast<std::size_t>(found - parameters.begin());
        } else {
            if (named)
                compileError(call, "PLS-00312: a positional parameter association may not follow a "
                                   "named association");
            ++position;
        }
        if (index >= parameters.size() || given[index])
            compileError(call, wrongCall);
        given[index] = &argument;
    }
    std::vector<BoundArgument> bound(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const Parameter& parameter = parameters[i];
        if (!given[i]) {
            if (!parameter.hasDefault)
                compileError(call, wrongCall);
            bound[i].value = parameter.defaultValue;
            continue;
        }
        const Expr& value = *given[i]->value;
        if (parameter.inOut) {
            if (value.kind != Expr::Kind::Column || value.names.size() != 1 ||
                !variables.count(value.names[0].name))
                compileError(call, "PLS-00363: expression cannot be used as an assignment target");
            bound[i].variable = value.names[0].name;
        }
        bool number = false;
        bound[i].value = evaluate(context, value, variables, call, number);
    }
    return bound;
}

std::string numberText(const std::optional<std::string>& value) {
    return value.value_or("0");
}

void setLongOperation(ExecutionContext& context, std::vector<BoundArgument>& arguments,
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

void call(ExecutionContext& context, const BlockStatement& statement, Variables& variables) {
    const auto& target = statement.target;
    if (target.size() != 2 || target[0].name != package)
        compileError(statement, "PLS-00201: identifier '" + dotted(target) + "' must be declared");
    const auto& all = procedures();
    const auto procedure = std::find_if(
        all.begin(), all.end(), [&](const Procedure& p) { return target[1].name == p.name; });
    if (procedure == all.end())
        compileError(statement, "PLS-00302: component '" + target[1].name + "' must be declared");
    auto arguments = bindArguments(context, *procedure, statement, variables);
    ApplicationInfo& application = context.state.application;
    const std::string name = procedure->name;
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

void runBlock(ExecutionContext& context, const Block& block) {
    Variables variables;
    BlockStatement declaration;
    for (const auto& declared : block.variables) {
        if (variables.count(declared.name.name))
            compileError(declaration, "PLS-00371: at most one declaration for '" +
                                          declared.name.name + "' is permitted");
        Variable variable{declared.type, declared.integer, std::nullopt};
        if (declared.initial) {
            bool number = false;
            variable.value =
                converted(context, variable,
                          evaluate(context, *declared.initial, variables, declaration, number));
        }
        variables.emplace(declared.name.name, std::move(variable));
    }
    for (const auto& statement : block.statements) {
        switch (statement.kind) {
        case BlockStatement::Kind::Null:
            break;
        case BlockStatement::Kind::Assign: {
            const auto found = variables.find(statement.target[0].name);
            if (found == variables.end())
                compileError(statement, "PLS-00201: identifier '" + statement.target[0].name +
                                            "' must be declared");
            bool number = false;
            found->second.value =
                converted(context, found->second,
                          evaluate(context, *statement.value, variables, statement, number));
            break;
        }
        case BlockStatement::Kind::Call:
            call(context, statement, variables);
            break;
        }
    }
}

} // namespace dbupdate::embedded
