// Checks and builds the column definitions of CREATE TABLE and ALTER TABLE ADD.
#include "TableColumns.h"

#include "ExpressionTranslator.h"
#include "embedded/error/EngineError.h"
#include "embedded/parse/Parsers.h"
#include "embedded/parse/Tokenizer.h"

#include <algorithm>
#include <cmath>

namespace dbupdate::embedded {

namespace {

bool containsSubquery(const Expr& expr) {
    if (expr.subquery)
        return true;
    return std::any_of(expr.args.begin(), expr.args.end(),
                       [](const ExprPtr& arg) { return containsSubquery(*arg); });
}

} // namespace

void checkDefaultValue(ExecutionContext& context, const Expr& value) {
    // A default is computed for each inserted row alone: it may read no other table.
    if (containsSubquery(value))
        throw EngineError(ErrorKind::SubqueryExpressionNotAllowed, {}, value.begin);
    std::vector<Binding> bindings;
    ExpressionTranslator(context, nullptr, bindings).translate(value, ExpressionRules{});
}

ColumnInfo makeColumn(ExecutionContext& context, const std::vector<ColumnInfo>& existing,
                      const ColumnDefinition& definition, int id) {
    ColumnInfo column;
    column.name = definition.name.name;
    column.physical = Catalog::physicalColumnName(existing, column.name);
    column.id = id;
    column.type = definition.type;
    if (definition.defaultValue) {
        checkDefaultValue(context, *definition.defaultValue);
        column.defaultText = definition.defaultText;
    }
    return column;
}

void checkNewColumns(const std::vector<ColumnInfo>& existing,
                     const std::vector<ColumnDefinition>& definitions) {
    if (existing.size() + definitions.size() > maxColumns)
        throw EngineError(ErrorKind::TooManyColumns);
    int longColumns = static_cast<int>(std::count_if(
        existing.begin(), existing.end(), [](const ColumnInfo& c) { return c.type.isLong(); }));
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (definitions[j].name.name == definitions[i].name.name)
                throw EngineError(ErrorKind::DuplicateColumn, {}, definitions[i].name.position);
        if (definitions[i].type.isLong() && ++longColumns > 1)
            throw EngineError(ErrorKind::SecondLongColumn);
    }
}

std::string physicalDeclaration(const ColumnInfo& column) {
    return quoteSqlName(column.physical);
}

std::string storedValue(const TableInfo& table, const ColumnInfo& column,
                        const std::string& valueSql, NullCheck nullCheck, bool repeatable) {
    const std::string converted =
        "ora_put(" + valueSql + ", " + column.type.conversionArguments() + ", " +
        std::to_string(static_cast<int>(column.notNull ? nullCheck : NullCheck::Nullable)) + ", " +
        quoteSqlText(table.quotedColumn(column.name)) + ")";
    // Whole numbers of up to `digits` digits are stored unchanged: a double holds 15 exactly,
    // an SQLite integer 18.
    int digits = 0;
    if (column.type.kind == ColumnType::Kind::Float)
        digits = std::min(
            15, static_cast<int>(std::ceil(column.type.precision.value_or(126) * 0.30103)));
    else if (column.type.kind == ColumnType::Kind::Number && column.type.scale.value_or(0) == 0)
        digits = std::min(18, column.type.precision.value_or(18));
    if (!repeatable || digits < 1)
        return converted;
    const std::string limit(static_cast<std::size_t>(digits), '9');
    const std::string whole = "CAST(" + valueSql + " AS INTEGER)";
    return "CASE WHEN " + valueSql + " BETWEEN -" + limit + " AND " + limit + " AND " + valueSql +
           " = " + whole + " THEN " + whole + " ELSE " + converted + " END";
}

std::string defaultValueSql(ExecutionContext& context, const std::string& defaultText,
                            std::vector<Binding>& bindings) {
    TokenStream tokens(defaultText, Tokenizer::tokenize(defaultText));
    ExprPtr expr = parseExpression(tokens);
    ExpressionTranslator translator(context, nullptr, bindings);
    ExpressionRules rules;
    rules.sequencesAllowed = true;
    return translator.translate(*expr, rules).sql;
}

} // namespace dbupdate::embedded
