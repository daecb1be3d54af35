// Binds a column's DEFAULT text and a CHECK condition for the statement that uses them.
#include "StoredTexts.h"

#include "ExpressionBinder.h"
#include "embedded/parse/Parsers.h"
#include "embedded/parse/Tokenizer.h"

namespace dbupdate::embedded {

namespace {

BoundCondition conditionOver(BindContext& context, Source row, const Expr& condition) {
    BoundCondition bound;
    bound.row = std::make_unique<Source>(std::move(row));
    bound.condition =
        ExpressionBinder(context, {bound.row.get()}, bound.bindings).bind(condition, {});
    return bound;
}

} // namespace

BoundExpr bindStoredDefault(BindContext& context, const std::string& defaultText,
                            std::vector<Binding>& bindings) {
    TokenStream tokens(defaultText, Tokenizer::tokenize(defaultText));
    const ExprPtr expr = parseExpression(tokens);
    ExpressionRules rules;
    rules.sequencesAllowed = true;
    return ExpressionBinder(context, {}, bindings).bind(*expr, rules);
}

BoundValue bindStoredDefault(BindContext& context, const std::string& defaultText) {
    BoundValue bound;
    bound.value = bindStoredDefault(context, defaultText, bound.bindings);
    return bound;
}

std::shared_ptr<const BoundCheck> bindCheckCondition(BindContext& context,
                                                     const std::shared_ptr<const TableInfo>& table,
                                                     const Expr& condition) {
    auto check = std::make_shared<BoundCheck>();
    check->present = conditionOver(context, tableSource(table), condition);
    Source newRow = tableSource(table);
    for (auto& column : newRow.columns)
        column.sql = "NEW." + column.sql;
    check->newRow = conditionOver(context, std::move(newRow), condition);
    return check;
}

std::shared_ptr<const BoundCheck> bindStoredCheck(BindContext& context,
                                                  const std::shared_ptr<const TableInfo>& table,
                                                  const std::string& searchCondition) {
    TokenStream tokens(searchCondition, Tokenizer::tokenize(searchCondition));
    const ExprPtr condition = parseCondition(tokens);
    return bindCheckCondition(context, table, *condition);
}

} // namespace dbupdate::embedded
