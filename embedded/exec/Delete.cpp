// Runs DELETE FROM table [WHERE condition].
#include "Executors.h"
#include "ExpressionTranslator.h"
#include "embedded/bind/Source.h"

namespace dbupdate::embedded {

std::int64_t runDelete(ExecutionContext& context, const Delete& remove) {
    auto table = resolveTable(context, remove.table.table);
    std::optional<std::string> alias;
    if (remove.table.alias)
        alias = remove.table.alias->name;
    Source source = tableSource(table, alias);
    std::vector<Binding> bindings;
    std::string sql = "DELETE FROM " + quoteSqlName(table->physical);
    if (remove.where) {
        ExpressionTranslator translator(context, &source, bindings);
        sql += " WHERE " + translator.translate(*remove.where, ExpressionRules{}).sql;
    }
    auto& statement = context.db.prepare(sql);
    StatementReset reset(statement);
    bindAll(statement, bindings);
    statement.run();
    return context.db.changes();
}

} // namespace dbupdate::embedded
