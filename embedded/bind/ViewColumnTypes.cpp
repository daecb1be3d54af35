// The types a view's columns take from the select items of its query.
#include "ViewColumnTypes.h"

namespace dbupdate::embedded {

namespace {

ColumnType typeOfKind(ColumnType::Kind kind) {
    ColumnType type;
    type.kind = kind;
    return type;
}

} // namespace

void describeViewColumn(const BoundSelectItem& item, ViewColumn& column) {
    column.type.reset();
    column.expressionType.clear();
    column.nullable = true;
    if (item.column && item.column->type) {
        column.type = item.column->type;
        if (item.source && item.source->table)
            if (const ColumnInfo* base = item.source->table->column(item.column->name))
                column.nullable = !base->notNull;
        return;
    }
    switch (item.expr.kind) {
    case ValueKind::Number:
        column.type = typeOfKind(ColumnType::Kind::Number);
        break;
    case ValueKind::Date:
        column.type = typeOfKind(ColumnType::Kind::Date);
        break;
    case ValueKind::Text:
        column.expressionType = "VARCHAR2";
        break;
    case ValueKind::Raw:
        column.expressionType = "RAW";
        break;
    case ValueKind::Unknown:
        break;
    }
}

} // namespace dbupdate::embedded
