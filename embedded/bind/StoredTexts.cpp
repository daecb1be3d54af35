// Binds a column's DEFAULT text and a CHECK condition for the statement that uses them, and
// rewrites a condition's text for a renamed column.
#include "StoredTexts.h"

#include "ExpressionBinder.h"
#include "embedded/parse/Parsers.h"
#include "embedded/parse/Tokenizer.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

BoundCondition conditionOver(BindContext& context, Source row, const Expr& condition) {
    BoundCondition bound;
    bound.row = std::make_unique<Source>(std::move(row));
    bound.condition =
        ExpressionBinder(context, {bound.row.get()}, bound.bindings).bind(condition, {});
    return bound;
}

// Where the condition names `column`, by the offsets of those names in its text.
void collectReferences(const Expr& expr, const std::string& column,
                       std::vector<std::size_t>& positions) {
    if (expr.kind == Expr::Kind::Column && expr.names.back().name == column)
        positions.push_back(expr.names.back().position);
    for (const auto& arg : expr.args)
        collectReferences(*arg, column, positions);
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

std::optional<std::string> renamedInCondition(const std::string& searchCondition,
                                              const std::string& from, const std::string& to) {
    const std::vector<Token> tokens = Tokenizer::tokenize(searchCondition);
    TokenStream stream(searchCondition, tokens);
    const ExprPtr condition = parseCondition(stream);
    std::vector<std::size_t> positions;
    collectReferences(*condition, from, positions);
    if (positions.empty())
        return std::nullopt;
    std::string renamed;
    std::size_t copied = 0;
    for (const Token& token : tokens) {
        if (std::find(positions.begin(), positions.end(), token.position) == positions.end())
            continue;
        renamed.append(searchCondition, copied, token.position - copied);
        renamed += "\"" + to + "\"";
        copied = token.end;
    }
    renamed.append(searchCondition, copied);
    return renamed;
}

} // namespace dbupdate::embedded
