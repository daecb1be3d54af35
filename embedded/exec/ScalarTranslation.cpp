// Writes the SQLite text for CASE, DECODE, NVL2, COALESCE and the string, conversion and date
// functions, after FunctionSignatures has checked the call.
#include "ExpressionTranslator.h"
#include "embedded/bind/FunctionSignatures.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

void absorb(Translated& result, const Translated& part) {
    result.aggregate |= part.aggregate;
    result.columnOutsideAggregate |= part.columnOutsideAggregate;
}

std::string callText(std::string_view name, const std::vector<Translated>& args) {
    std::string list;
    for (const auto& arg : args)
        appendItem(list, arg.sql);
    return std::string{name} + "(" + list + ")";
}

} // namespace

std::vector<Translated> ExpressionTranslator::translateAll(const Expr& expr,
                                                           const TranslationRules& rules,
                                                           Translated& result) {
    std::vector<Translated> args;
    for (const auto& arg : expr.args) {
        args.push_back(translate(*arg, rules));
        absorb(result, args.back());
    }
    return args;
}

std::optional<Translated> ExpressionTranslator::scalarFunction(const Expr& expr,
                                                               const TranslationRules& rules) {
    const std::string& name = expr.text;
    const FunctionSignature* signature = findFunctionSignature(name);
    if (!signature)
        return std::nullopt;
    Translated result;
    checkArity(*signature, expr);
    std::vector<Translated> args = translateAll(expr, rules, result);
    if (name == "NVL2") {
        coerce(args[2], args[1].kind);
        result.sql = "(CASE WHEN " + args[0].sql + " IS NOT NULL THEN " + args[1].sql + " ELSE " +
                     args[2].sql + " END)";
        result.kind = args[1].kind != ValueKind::Unknown ? args[1].kind : args[2].kind;
    } else if (name == "COALESCE") {
        std::vector<ValueKind> kinds;
        for (const auto& arg : args)
            kinds.push_back(arg.kind);
        result.kind = commonKind(kinds);
        result.sql = callText("coalesce", args);
    } else if (name == "DECODE") {
        result.sql = decodeText(args, result.kind);
    } else {
        if (name == "TO_CHAR") {
            const char* kind = args[0].kind == ValueKind::Date
                                   ? "'D'"
                                   : (args[0].kind == ValueKind::Number ? "'N'" : "'T'");
            Translated kindArgument;
            kindArgument.sql = kind;
            args.insert(args.begin() + 1, std::move(kindArgument));
        } else if (name == "ADD_MONTHS") {
            coerce(args[0], ValueKind::Date);
        }
        result.sql = callText(signature->sqlName, args);
        result.kind = signature->result;
    }
    return result;
}

// DECODE(e, s1, r1, …[, default]): e meets each search as the first search's kind, NULL
// matching NULL; the results take the first result's kind.
std::string ExpressionTranslator::decodeText(std::vector<Translated>& args, ValueKind& kind) {
    const bool hasDefault = args.size() % 2 == 0;
    const std::size_t pairs = (args.size() - 1) / 2;
    ValueKind searchKind = args[1].kind != ValueKind::Unknown ? args[1].kind : args[0].kind;
    coerce(args[0], searchKind);
    kind = args[2].kind != ValueKind::Unknown ? args[2].kind : ValueKind::Text;
    std::string sql = "(CASE";
    for (std::size_t i = 0; i < pairs; ++i) {
        Translated& search = args[1 + 2 * i];
        Translated& outcome = args[2 + 2 * i];
        coerce(search, searchKind);
        coerce(outcome, kind);
        sql += " WHEN " + args[0].sql + " IS " + search.sql + " THEN " + outcome.sql;
    }
    if (hasDefault) {
        coerce(args.back(), kind);
        sql += " ELSE " + args.back().sql;
    }
    return sql + " END)";
}

Translated ExpressionTranslator::caseExpression(const Expr& expr, const TranslationRules& rules) {
    Translated result;
    std::vector<Translated> args = translateAll(expr, rules, result);
    const std::size_t first = expr.simple ? 1 : 0;
    const std::size_t pairs = (args.size() - first - (expr.hasElse ? 1 : 0)) / 2;
    std::vector<ValueKind> kinds;
    for (std::size_t i = 0; i < pairs; ++i)
        kinds.push_back(args[first + 2 * i + 1].kind);
    if (expr.hasElse)
        kinds.push_back(args.back().kind);
    result.kind = commonKind(kinds);
    std::string sql = "(CASE";
    if (expr.simple) {
        std::vector<ValueKind> compared{args[0].kind};
        for (std::size_t i = 0; i < pairs; ++i)
            compared.push_back(args[first + 2 * i].kind);
        commonKind(compared);
        sql += " " + args[0].sql;
    }
    for (std::size_t i = 0; i < pairs; ++i)
        sql += " WHEN " + args[first + 2 * i].sql + " THEN " + args[first + 2 * i + 1].sql;
    if (expr.hasElse)
        sql += " ELSE " + args.back().sql;
    result.sql = sql + " END)";
    return result;
}

} // namespace dbupdate::embedded
