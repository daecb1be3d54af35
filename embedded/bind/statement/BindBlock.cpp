// Binds an anonymous PL/SQL block as Oracle compiles it before it runs: its declarations, the
// names its values use, and the calls of DBMS_APPLICATION_INFO with their arguments (PLS-00201,
// PLS-00302, PLS-00306, PLS-00312, PLS-00363, PLS-00371, PLS-00405).
#include "Binders.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/error/EngineError.h"

#include <algorithm>
#include <map>

namespace dbupdate::embedded {

namespace {

constexpr const char* package = "DBMS_APPLICATION_INFO";
constexpr const char* noHint = "SET_SESSION_LONGOPS_NOHINT";
constexpr const char* noHintValue = "-1";

// The variables declared so far, by name: the order their values are bound in.
using Scope = std::map<std::string, ColumnType>;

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
void checkNames(const Expr& expr, const Scope& scope, const BlockStatement& at) {
    if (expr.kind == Expr::Kind::Column) {
        const bool known = expr.names.size() == 1
                               ? scope.count(expr.names[0].name) > 0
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
        checkNames(*arg, scope, at);
}

BoundBlockValue bindValue(BindContext& context, const Expr& expr, const Scope& scope,
                          const BlockStatement& at) {
    checkNames(expr, scope, at);
    BoundBlockValue value;
    value.variables = std::make_unique<Source>();
    value.variables->name = ":BLOCK";
    for (const auto& [name, type] : scope) {
        value.bindings.emplace_back();
        value.variableNames.push_back(name);
        const std::string parameter = "?" + std::to_string(value.bindings.size());
        const bool numeric = type.isNumeric();
        value.variables->columns.push_back(SourceColumn{
            name, numeric ? "ora_to_number(" + parameter + ")" : parameter, type, numeric});
    }
    value.constants = std::make_unique<Source>();
    value.constants->name = package;
    value.constants->columns.push_back(SourceColumn{noHint, noHintValue, ColumnType{}, true});
    value.expr =
        ExpressionBinder(context, {value.variables.get(), value.constants.get()}, value.bindings)
            .bind(expr, ExpressionRules{});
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

std::vector<BoundBlockArgument> bindArguments(BindContext& context, const Procedure& procedure,
                                              const BlockStatement& call, const Scope& scope) {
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
    std::vector<BoundBlockArgument> bound(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const Parameter& parameter = parameters[i];
        if (!given[i]) {
            if (!parameter.hasDefault)
                compileError(call, wrongCall);
            bound[i].defaultValue = parameter.defaultValue;
            continue;
        }
        const Expr& value = *given[i]->value;
        if (parameter.inOut) {
            if (value.kind != Expr::Kind::Column || value.names.size() != 1 ||
                !scope.count(value.names[0].name))
                compileError(call, "PLS-00363: expression cannot be used as an assignment target");
            bound[i].variable = value.names[0].name;
        }
        bound[i].value = bindValue(context, value, scope, call);
    }
    return bound;
}

BoundBlockStep bindCall(BindContext& context, const BlockStatement& statement, const Scope& scope) {
    const auto& target = statement.target;
    if (target.size() != 2 || target[0].name != package)
        compileError(statement, "PLS-00201: identifier '" + dotted(target) + "' must be declared");
    const auto& all = procedures();
    const auto procedure = std::find_if(
        all.begin(), all.end(), [&](const Procedure& p) { return target[1].name == p.name; });
    if (procedure == all.end())
        compileError(statement, "PLS-00302: component '" + target[1].name + "' must be declared");
    BoundBlockStep step;
    step.kind = BlockStatement::Kind::Call;
    step.target = procedure->name;
    step.arguments = bindArguments(context, *procedure, statement, scope);
    return step;
}

} // namespace

BoundBlock bindBlock(BindContext& context, const Block& block) {
    BoundBlock bound;
    bound.syntax = &block;
    Scope scope;
    const BlockStatement declaration;
    for (const auto& declared : block.variables) {
        if (scope.count(declared.name.name))
            compileError(declaration, "PLS-00371: at most one declaration for '" +
                                          declared.name.name + "' is permitted");
        BoundBlockVariable& variable = bound.variables.emplace_back();
        variable.name = declared.name.name;
        variable.type = declared.type;
        variable.integer = declared.integer;
        if (declared.initial)
            variable.initial = bindValue(context, *declared.initial, scope, declaration);
        scope.emplace(declared.name.name, declared.type);
    }
    for (const auto& statement : block.statements) {
        switch (statement.kind) {
        case BlockStatement::Kind::Null:
            bound.steps.emplace_back();
            break;
        case BlockStatement::Kind::Assign: {
            if (!scope.count(statement.target[0].name))
                compileError(statement, "PLS-00201: identifier '" + statement.target[0].name +
                                            "' must be declared");
            BoundBlockStep& step = bound.steps.emplace_back();
            step.kind = BlockStatement::Kind::Assign;
            step.target = statement.target[0].name;
            step.value = bindValue(context, *statement.value, scope, statement);
            break;
        }
        case BlockStatement::Kind::Call:
            bound.steps.push_back(bindCall(context, statement, scope));
            break;
        }
    }
    return bound;
}

} // namespace dbupdate::embedded
