// The kinds of value an expression has, as Oracle's conversions and ORA-00932 see them.
#pragma once

#include "embedded/types/ColumnType.h"

namespace dbupdate::embedded {

enum class ValueKind { Unknown, Number, Text, Date, Raw };

ValueKind valueKindOf(const ColumnType& type);

} // namespace dbupdate::embedded
