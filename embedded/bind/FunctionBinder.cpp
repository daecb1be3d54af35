// Binds CASE, DECODE, NVL2, COALESCE, NULLIF, GREATEST, LEAST, CAST, EXTRACT and the string,
// conversion and date functions, checking each call against its FunctionSignature.
#include "ExpressionBinder.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

void requireArguments(const Expr& expr, std::size_t fewest, std::size_t most) {
    if (expr.star || expr.distinct || expr.args.size() < fewest || expr.args.size() > most)
        throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, expr.begin);
}

} // namespace

std::optional<BoundExpr> ExpressionBinder::specialFunction(const Expr& expr,
                                                           const ExpressionRules& rules) {
    const std::string& name = expr.functionName;
    BoundExpr result;
    if (name == "NULLIF") {
        // NULL when both are equal, else the first.
        requireArguments(expr, 2, 2);
        std::vector<BoundExpr> args = bindAll(expr, rules, result);
        coerce(args[1], args[0].kind);
        BoundExpr equal;
        equal.form = BoundExpr::Form::Comparison;
        equal.op = "=";
        equal.args = args;
        result.form = BoundExpr::Form::Case;
        result.hasElse = true;
        result.kind = args[0].kind;
        result.args.push_back(std::move(equal));
        result.args.push_back(BoundExpr{});
        result.args.push_back(std::move(args[0]));
        return result;
    }
    if (name == "GREATEST" || name == "LEAST") {
        // The others are compared as the first argument's kind; any NULL makes NULL.
        requireArguments(expr, 1, 255);
        result.args = bindAll(expr, rules, result);
        result.form = BoundExpr::Form::Extreme;
        result.op = name;
        result.kind = result.args[0].kind;
        for (auto& arg : result.args)
            coerce(arg, result.kind == ValueKind::Unknown ? ValueKind::Text : result.kind);
        return result;
    }
    if (name == "CONCAT") {
        requireArguments(expr, 2, 2);
        result.args = bindAll(expr, rules, result);
        result.form = BoundExpr::Form::Concat;
        result.kind = ValueKind::Text;
        return result;
    }
    if (name == "CAST") {
        // Converted as a column of the type stores a value, but for a value already of an
        // unconstrained type of its kind, or a NULL, which need no converting.
        result.args = bindAll(expr, rules, result);
        BoundExpr& operand = result.args[0];
        const ColumnType& type = *expr.castType;
        const ValueKind target = valueKindOf(type);
        if (type.isLong() || operand.kind == ValueKind::Raw)
            throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
        const bool numberAndDate =
            (target == ValueKind::Number && operand.kind == ValueKind::Date) ||
            (target == ValueKind::Date && operand.kind == ValueKind::Number);
        if (numberAndDate)
            throw EngineError(ErrorKind::InconsistentTypes,
                              {std::string{kindName(target)}, std::string{kindName(operand.kind)}},
                              expr.begin);
        if (target == ValueKind::Number)
            coerce(operand, target);
        const bool unconstrained =
            type.kind == ColumnType::Kind::Number && !type.precision && !type.scale;
        const bool alreadyOfKind =
            operand.kind == target &&
            (unconstrained || (target == ValueKind::Date && type.kind == ColumnType::Kind::Date));
        result.form = BoundExpr::Form::Cast;
        result.kind = target;
        result.blankPadded = type.isBlankPadded();
        result.castType = type;
        result.converts = operand.form != BoundExpr::Form::Null && !alreadyOfKind;
        return result;
    }
    if (name == "EXTRACT") {
        result.args = bindAll(expr, rules, result);
        coerce(result.args[0], ValueKind::Date);
        if (result.args[0].kind != ValueKind::Date && result.args[0].kind != ValueKind::Unknown)
            throw EngineError(ErrorKind::InconsistentTypes,
                              {"DATE", std::string{kindName(result.args[0].kind)}}, expr.begin);
        // A DATE holds no time zone, and its time parts are not fields EXTRACT takes from it.
        if (expr.literal != "YEAR" && expr.literal != "MONTH" && expr.literal != "DAY")
            throw EngineError(ErrorKind::ExtractField, {}, expr.begin);
        result.form = BoundExpr::Form::Extract;
        result.op = expr.literal;
        result.kind = ValueKind::Number;
        return result;
    }
    if (name == "LAST_DAY") {
        requireArguments(expr, 1, 1);
        result.args = bindAll(expr, rules, result);
        coerce(result.args[0], ValueKind::Date);
        if (result.args[0].kind != ValueKind::Date && result.args[0].kind != ValueKind::Unknown)
            throw EngineError(ErrorKind::InconsistentTypes,
                              {"DATE", std::string{kindName(result.args[0].kind)}}, expr.begin);
        result.form = BoundExpr::Form::LastDay;
        result.kind = ValueKind::Date;
        return result;
    }
    return std::nullopt;
}

std::vector<BoundExpr> ExpressionBinder::bindAll(const Expr& expr, const ExpressionRules& rules,
                                                 BoundExpr& result) {
    std::vector<BoundExpr> args;
    for (const auto& arg : expr.args) {
        args.push_back(bind(*arg, rules));
        result.aggregate |= args.back().aggregate;
        result.columnOutsideAggregate |= args.back().columnOutsideAggregate;
    }
    return args;
}

std::optional<BoundExpr> ExpressionBinder::scalarFunction(const Expr& expr,
                                                          const ExpressionRules& rules) {
    const std::string& name = expr.functionName;
    const FunctionSignature* signature = findFunctionSignature(name);
    if (!signature)
        return std::nullopt;
    BoundExpr result;
    checkArity(*signature, expr);
    result.args = bindAll(expr, rules, result);
    std::vector<BoundExpr>& args = result.args;
    if (name == "NVL2") {
        result.form = BoundExpr::Form::Nvl2;
        coerce(args[2], args[1].kind);
        result.kind = args[1].kind != ValueKind::Unknown ? args[1].kind : args[2].kind;
    } else if (name == "COALESCE") {
        result.form = BoundExpr::Form::Coalesce;
        std::vector<ValueKind> kinds;
        for (const auto& arg : args)
            kinds.push_back(arg.kind);
        result.kind = commonKind(kinds);
    } else if (name == "DECODE") {
        result.form = BoundExpr::Form::Decode;
        bindDecode(result);
    } else {
        result.form = BoundExpr::Form::Scalar;
        result.signature = signature;
        if (name == "ADD_MONTHS" || name == "NEXT_DAY")
            coerce(args[0], ValueKind::Date);
        if (name == "MONTHS_BETWEEN") {
            coerce(args[0], ValueKind::Date);
            coerce(args[1], ValueKind::Date);
        }
        result.kind = signature->result;
    }
    return result;
}

// DECODE(e, s1, r1, …[, default]): e meets each search as the first search's kind, NULL
// matching NULL; the results take the first result's kind.
void ExpressionBinder::bindDecode(BoundExpr& decode) {
    std::vector<BoundExpr>& args = decode.args;
    decode.hasElse = args.size() % 2 == 0;
    const std::size_t pairs = (args.size() - 1) / 2;
    const ValueKind searchKind = args[1].kind != ValueKind::Unknown ? args[1].kind : args[0].kind;
    coerce(args[0], searchKind);
    decode.kind = args[2].kind != ValueKind::Unknown ? args[2].kind : ValueKind::Text;
    for (std::size_t i = 0; i < pairs; ++i) {
        coerce(args[1 + 2 * i], searchKind);
        coerce(args[2 + 2 * i], decode.kind);
    }
    if (decode.hasElse)
        coerce(args.back(), decode.kind);
}

BoundExpr ExpressionBinder::caseExpression(const Expr& expr, const ExpressionRules& rules) {
    BoundExpr result;
    result.form = BoundExpr::Form::Case;
    result.simple = expr.simple;
    result.hasElse = expr.hasElse;
    result.args = bindAll(expr, rules, result);
    const std::vector<BoundExpr>& args = result.args;
    const std::size_t first = expr.simple ? 1 : 0;
    const std::size_t pairs = (args.size() - first - (expr.hasElse ? 1 : 0)) / 2;
    std::vector<ValueKind> kinds;
    for (std::size_t i = 0; i < pairs; ++i)
        kinds.push_back(args[first + 2 * i + 1].kind);
    if (expr.hasElse)
        kinds.push_back(args.back().kind);
    result.kind = commonKind(kinds);
    if (expr.simple) {
        std::vector<ValueKind> compared{args[0].kind};
        for (std::size_t i = 0; i < pairs; ++i)
            compared.push_back(args[first + 2 * i].kind);
        commonKind(compared);
    }
    return result;
}

} // namespace dbupdate::embedded
