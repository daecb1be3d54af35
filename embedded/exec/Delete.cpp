// Runs DELETE FROM table [WHERE condition].
#include "Executors.h"
#include "ExpressionText.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

std::int64_t runDelete(ExecutionContext& context, BoundDelete& remove) {
    std::string sql = "DELETE FROM " + quoteSqlName(remove.target.table->physical);
    if (remove.condition)
        sql += " WHERE " + expressionText(*remove.condition);
    context.db.run(sql, remove.bindings);
    return context.db.changes();
}

} // namespace dbupdate::embedded
