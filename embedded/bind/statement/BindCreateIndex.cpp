// Binds CREATE [UNIQUE] INDEX on columns or on constant expressions (a one-row guard): a free
// name, columns of the table each named once, and a column list no other index has.
#include "Binders.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/error/EngineError.h"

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

} // namespace

BoundCreateIndex bindCreateIndex(BindContext& context, const CreateIndex& create) {
    BoundCreateIndex bound;
    bound.syntax = &create;
    IndexInfo& index = bound.index;
    index.owner = context.owner(create.index);
    index.name = create.index.name.name;
    bound.table = resolveTable(context, create.table);
    const TableInfo& table = *bound.table;
    index.tableOwner = table.owner;
    index.table = table.name;
    index.unique = create.unique;
    if (context.catalog.keyNamesUsed(index.owner, index.name).index)
        throw EngineError(ErrorKind::NameInUse);
    for (const auto& element : create.elements) {
        const Expr& expr = *element.expr;
        if (expr.kind == Expr::Kind::Column && expr.names.size() == 1) {
            const ColumnInfo* column = table.column(expr.names[0].name);
            if (!column)
                throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + expr.names[0].name + "\""},
                                  expr.begin);
            if (column->type.isLong())
                throw EngineError(ErrorKind::IllegalLongUse);
            for (const auto& earlier : index.columns)
                if (earlier.column == column->name)
                    throw EngineError(ErrorKind::DuplicateColumn);
            bound.keys.push_back(BoundIndexKey{column, element.descending});
            index.columns.push_back(
                IndexColumn{column->name, "\"" + column->name + "\"", element.descending});
        } else if (!referencesColumn(expr)) {
            // Bound only for its errors: every row has the same key.
            std::vector<Binding> bindings;
            ExpressionBinder(context, {}, bindings).bind(expr, ExpressionRules{});
            bound.keys.push_back(BoundIndexKey{nullptr, element.descending});
            index.columns.push_back(IndexColumn{std::nullopt, element.text, element.descending});
        } else {
            throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
        }
    }
    for (const auto& existing : table.indexes) {
        bool same = existing.columns.size() == index.columns.size();
        for (std::size_t i = 0; same && i < index.columns.size(); ++i)
            same = existing.columns[i].column == index.columns[i].column &&
                   existing.columns[i].expression == index.columns[i].expression;
        if (same)
            throw EngineError(ErrorKind::ColumnListIndexed);
    }
    return bound;
}

} // namespace dbupdate::embedded
