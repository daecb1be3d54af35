// Runs CREATE [UNIQUE] INDEX on columns or on constant expressions (a one-row guard).
#include "Executors.h"
#include "ExpressionTranslator.h"
#include "PartlyNullKeys.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

bool referencesColumn(const Expr& expr) {
    if (expr.kind == Expr::Kind::Column || expr.kind == Expr::Kind::Subquery ||
        expr.kind == Expr::Kind::Exists || expr.subquery || expr.kind == Expr::Kind::Sequence ||
        expr.kind == Expr::Kind::Pseudo)
        return true;
    for (const auto& arg : expr.args)
        if (referencesColumn(*arg))
            return true;
    return false;
}

bool anyRow(ExecutionContext& context, const std::string& sql) {
    auto& statement = context.db.prepare(sql);
    StatementReset reset(statement);
    return statement.step();
}

} // namespace

void runCreateIndex(ExecutionContext& context, const CreateIndex& create) {
    IndexInfo index;
    index.owner = context.owner(create.index);
    index.name = create.index.name.name;
    auto table = resolveTable(context, create.table);
    index.tableOwner = table->owner;
    index.table = table->name;
    index.unique = create.unique;
    if (context.catalog.findIndex(index.owner, index.name))
        throw EngineError(ErrorKind::NameInUse);

    std::string keys;     // the SQLite index expressions
    std::string grouping; // the same, to look for duplicates
    std::string allNull;
    std::vector<std::string> columnKeys; // the keys that are plain columns
    for (const auto& element : create.elements) {
        const Expr& expr = *element.expr;
        std::string key;
        if (expr.kind == Expr::Kind::Column && expr.names.size() == 1) {
            const ColumnInfo* column = table->column(expr.names[0].name);
            if (!column)
                throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + expr.names[0].name + "\""},
                                  expr.begin);
            if (column->type.isLong())
                throw EngineError(ErrorKind::IllegalLongUse);
            for (const auto& earlier : index.columns)
                if (earlier.column == column->name)
                    throw EngineError(ErrorKind::DuplicateColumn);
            key = quoteSqlName(column->physical);
            columnKeys.push_back(key);
            index.columns.push_back(
                IndexColumn{column->name, "\"" + column->name + "\"", element.descending});
            appendItem(allNull, key + " IS NULL", " AND ");
        } else if (!referencesColumn(expr)) {
            // Every row has the same key: the index admits a single row.
            std::vector<Binding> bindings;
            ExpressionTranslator(context, nullptr, bindings).translate(expr, ExpressionRules{});
            key = "(1)";
            index.columns.push_back(IndexColumn{std::nullopt, element.text, element.descending});
        } else {
            throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
        }
        appendItem(keys, key + (element.descending ? " DESC" : ""));
        appendItem(grouping, key);
    }
    for (const auto& existing : table->indexes) {
        bool same = existing.columns.size() == index.columns.size();
        for (std::size_t i = 0; same && i < index.columns.size(); ++i)
            same = existing.columns[i].column == index.columns[i].column &&
                   existing.columns[i].expression == index.columns[i].expression;
        if (same)
            throw EngineError(ErrorKind::ColumnListIndexed);
    }
    const std::string physicalTable = quoteSqlName(table->physical);
    if (index.unique &&
        anyRow(context, "SELECT 1 FROM " + physicalTable +
                            (allNull.empty() ? "" : " WHERE NOT (" + allNull + ")") + " GROUP BY " +
                            grouping + " HAVING COUNT(*) > 1 LIMIT 1"))
        throw EngineError(ErrorKind::UniqueIndexDuplicates);
    index.physical = context.catalog.uniquePhysicalName(index.owner + "." + index.name);
    context.db.exec(std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                    quoteSqlName(index.physical) + " ON " + physicalTable + "(" + keys + ")");
    context.catalog.addIndex(index);
    if (index.unique) {
        context.catalog.addUniqueKey(index.physical, index.owner + "." + index.name);
        if (columnKeys.size() == create.elements.size())
            addPartlyNullIndex(context, table->physical, index.physical, columnKeys,
                               index.owner + "." + index.name);
    }
}

} // namespace dbupdate::embedded
