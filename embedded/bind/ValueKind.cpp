// The value kind each column type has.
#include "ValueKind.h"

namespace dbupdate::embedded {

ValueKind valueKindOf(const ColumnType& type) {
    switch (type.kind) {
    case ColumnType::Kind::Number:
    case ColumnType::Kind::Float:
    case ColumnType::Kind::BinaryFloat:
    case ColumnType::Kind::BinaryDouble:
        return ValueKind::Number;
    case ColumnType::Kind::Date:
        return ValueKind::Date;
    case ColumnType::Kind::LongRaw:
        return ValueKind::Raw;
    default:
        return ValueKind::Text;
    }
}

} // namespace dbupdate::embedded
