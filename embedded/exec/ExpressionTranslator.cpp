// An Oracle expression to SQLite text: bound, then written.
#include "ExpressionTranslator.h"

#include "ExpressionText.h"

namespace dbupdate::embedded {

namespace {

std::vector<const Source*> scopeOf(const Source* source) {
    if (!source)
        return {};
    return {source};
}

} // namespace

ExpressionTranslator::ExpressionTranslator(ExecutionContext& context, const Source* source,
                                           std::vector<Binding>& bindings)
    : context_(context), binder_(context, scopeOf(source), bindings) {}

ExpressionTranslator::ExpressionTranslator(ExecutionContext& context,
                                           std::vector<const Source*> scope,
                                           std::vector<Binding>& bindings)
    : context_(context), binder_(context, std::move(scope), bindings) {}

Translated ExpressionTranslator::translate(const Expr& expr, const ExpressionRules& rules) {
    const BoundExpr bound = binder_.bind(expr, rules);
    loadNamedSequences(context_);
    Translated result;
    result.sql = expressionText(bound);
    result.kind = bound.kind;
    result.aggregate = bound.aggregate;
    result.columnOutsideAggregate = bound.columnOutsideAggregate;
    if (bound.form == BoundExpr::Form::Column)
        result.column = bound.column;
    return result;
}

} // namespace dbupdate::embedded
