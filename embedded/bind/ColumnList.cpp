// The columns of one table as a statement names them.
#include "ColumnList.h"

#include "embedded/error/EngineError.h"

#include <algorithm>

namespace dbupdate::embedded {

const ColumnInfo& bindTableColumn(const TableInfo& table, const Identifier& name) {
    const ColumnInfo* column = table.column(name.name);
    if (!column)
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + name.name + "\""}, name.position);
    return *column;
}

std::vector<const ColumnInfo*> bindColumnList(const TableInfo& table,
                                              const std::vector<Identifier>& names) {
    std::vector<const ColumnInfo*> columns;
    for (const auto& name : names) {
        const ColumnInfo* column = &bindTableColumn(table, name);
        if (std::find(columns.begin(), columns.end(), column) != columns.end())
            throw EngineError(ErrorKind::DuplicateColumn, {}, name.position);
        columns.push_back(column);
    }
    return columns;
}

} // namespace dbupdate::embedded
