// The SQLite side of a table's columns: their declarations, stored values and defaults.
#include "TableColumns.h"

#include "ExpressionTranslator.h"
#include "embedded/parse/Parsers.h"
#include "embedded/parse/Tokenizer.h"

#include <algorithm>
#include <cmath>

namespace dbupdate::embedded {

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
