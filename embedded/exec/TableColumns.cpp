// The SQLite side of a table's columns: their declarations and stored values.
#include "TableColumns.h"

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

} // namespace dbupdate::embedded
