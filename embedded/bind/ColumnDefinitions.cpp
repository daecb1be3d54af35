// Checks and builds the column definitions of CREATE TABLE and ALTER TABLE ADD and MODIFY.
#include "ColumnDefinitions.h"

#include "ExpressionBinder.h"
#include "embedded/error/EngineError.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

bool containsSubquery(const Expr& expr) {
    if (expr.subquery)
        return true;
    return std::any_of(expr.args.begin(), expr.args.end(),
                       [](const ExprPtr& arg) { return containsSubquery(*arg); });
}

} // namespace

void checkDefaultValue(BindContext& context, const Expr& value) {
    // A default is computed for each inserted row alone: it may read no other table.
    if (containsSubquery(value))
        throw EngineError(ErrorKind::SubqueryExpressionNotAllowed, {}, value.begin);
    std::vector<Binding> bindings;
    ExpressionBinder(context, {}, bindings).bind(value, ExpressionRules{});
}

ColumnInfo makeColumn(BindContext& context, const std::vector<ColumnInfo>& existing,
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

} // namespace dbupdate::embedded
