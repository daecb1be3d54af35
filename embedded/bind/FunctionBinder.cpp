// Binds CASE, DECODE, NVL2, COALESCE and the string, conversion and date functions, checking
// each call against its FunctionSignature.
#include "ExpressionBinder.h"

namespace dbupdate::embedded {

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
        if (name == "ADD_MONTHS")
            coerce(args[0], ValueKind::Date);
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
