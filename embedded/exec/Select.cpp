// Runs a bound query: written as SQLite SQL, stepped, its rows read as text.
#include "Executors.h"
#include "QueryText.h"
#include "embedded/storage/SqlText.h"
#include "embedded/types/ValueText.h"

namespace dbupdate::embedded {

std::optional<std::string> fieldText(const SqliteStatement& statement, int column) {
    switch (statement.columnType(column)) {
    case StorageClass::Null:
        return std::nullopt;
    case StorageClass::Integer:
        return std::to_string(statement.columnInt(column));
    case StorageClass::Real:
        return formatReal(statement.columnDouble(column));
    case StorageClass::Blob:
        return toHex(statement.columnBlob(column));
    default:
        return statement.columnText(column);
    }
}

PreparedSelect prepareSelect(ExecutionContext& context, const BoundSelect& select) {
    loadNamedSequences(context);
    PreparedSelect prepared;
    for (const auto& item : select.query.items)
        prepared.columns.push_back(item.heading);
    prepared.statement = &context.db.prepare(queryText(select.query, false));
    prepared.statement->bindAll(select.bindings);
    return prepared;
}

bool readRow(SqliteStatement& statement, std::vector<std::optional<std::string>>& row) {
    if (!statement.step())
        return false;
    const int count = statement.columnCount();
    row.clear();
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        row.push_back(fieldText(statement, i));
    return true;
}

QueryResult runSelect(ExecutionContext& context, const BoundSelect& select) {
    PreparedSelect prepared = prepareSelect(context, select);
    StatementReset reset(*prepared.statement);
    QueryResult result;
    result.columns = std::move(prepared.columns);
    std::vector<std::optional<std::string>> row;
    while (readRow(*prepared.statement, row))
        result.rows.push_back(std::move(row));
    return result;
}

} // namespace dbupdate::embedded
