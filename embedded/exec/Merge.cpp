// Runs MERGE as the UPDATE, INSERT and DELETE it stands for, each built from its clauses and
// run by the same executors (so values are converted, keys checked and row triggers fired as
// for those statements). The matches are decided against the rows before the MERGE: the update
// comes first and changes no column of ON, so the insert still sees which source rows matched;
// the rows the update changed are noted first, so that the delete touches only those.
#include "Executors.h"
#include "ExpressionTranslator.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"
#include "embedded/parse/SyntaxCopy.h"
#include "embedded/storage/SqlText.h"

#include <set>

namespace dbupdate::embedded {

namespace {

ExprPtr makeExpr(Expr::Kind kind, std::size_t position) {
    auto expr = std::make_unique<Expr>();
    expr->kind = kind;
    expr->begin = position;
    expr->end = position;
    return expr;
}

ExprPtr both(ExprPtr left, ExprPtr right) {
    if (!right)
        return left;
    auto expr = makeExpr(Expr::Kind::Binary, left->begin);
    expr->op = "AND";
    expr->args.push_back(std::move(left));
    expr->args.push_back(std::move(right));
    return expr;
}

// SELECT item FROM source WHERE ON [AND condition]: the source rows that match the target row
// in scope.
std::unique_ptr<Select> matchingRows(const Merge& merge, ExprPtr item, const Expr* condition) {
    auto select = std::make_unique<Select>();
    select->items.push_back(SelectItem{std::move(item), {}, {}, {}});
    select->from = merge.source;
    select->where = both(copyExpr(*merge.on), condition ? copyExpr(*condition) : nullptr);
    return select;
}

ExprPtr one(std::size_t position) {
    auto expr = makeExpr(Expr::Kind::Number, position);
    expr->literal = "1";
    return expr;
}

ExprPtr existsMatch(const Merge& merge, const Expr* condition) {
    auto exists = makeExpr(Expr::Kind::Exists, merge.on->begin);
    exists->subquery = matchingRows(merge, one(merge.on->begin), condition);
    return exists;
}

// The target's columns that ON names.
void collectTargetColumns(const Expr& expr, const Source& target, std::set<std::string>& columns) {
    if (expr.kind == Expr::Kind::Column) {
        const auto& names = expr.names;
        const bool qualified = names.size() >= 2;
        if ((qualified && target.answersTo(names[names.size() - 2].name)) ||
            (!qualified && target.find(names.back().name)))
            columns.insert(names.back().name);
    }
    for (const auto& arg : expr.args)
        collectTargetColumns(*arg, target, columns);
}

void checkOnColumnsKept(const Merge& merge, const Source& target, const std::string& qualifier) {
    std::set<std::string> onColumns;
    collectTargetColumns(*merge.on, target, onColumns);
    for (const auto& assignment : merge.matched->assignments)
        if (onColumns.count(assignment.column.name))
            throw EngineError(ErrorKind::OnColumnUpdated,
                              {"\"" + qualifier + "\".\"" + assignment.column.name + "\""},
                              assignment.column.position);
}

bool anyRow(ExecutionContext& context, const std::string& sql,
            const std::vector<Binding>& bindings) {
    auto& statement = context.db.prepare(sql);
    StatementReset reset(statement);
    bindAll(statement, bindings);
    return statement.step();
}

void runSql(ExecutionContext& context, const std::string& sql,
            const std::vector<Binding>& bindings = {}) {
    auto& statement = context.db.prepare(sql);
    StatementReset reset(statement);
    bindAll(statement, bindings);
    statement.run();
}

// Each target row may be updated by one source row at most.
void checkStableRows(ExecutionContext& context, const Merge& merge, const Source& target,
                     const std::string& table) {
    auto count = makeExpr(Expr::Kind::Function, merge.on->begin);
    count->functionName = "COUNT";
    count->star = true;
    auto matches = makeExpr(Expr::Kind::Subquery, merge.on->begin);
    matches->subquery = matchingRows(merge, std::move(count), merge.matched->where.get());
    auto several = makeExpr(Expr::Kind::Binary, merge.on->begin);
    several->op = ">";
    several->args.push_back(std::move(matches));
    several->args.push_back(one(merge.on->begin));
    std::vector<Binding> bindings;
    ExpressionTranslator translator(context, &target, bindings);
    const std::string condition = translator.translate(*several, ExpressionRules{}).sql;
    if (anyRow(context, "SELECT 1 FROM " + table + " WHERE " + condition + " LIMIT 1", bindings))
        throw EngineError(ErrorKind::UnstableRows);
}

constexpr const char* updatedRows = "temp.ora_merge_updated";

void noteUpdatedRows(ExecutionContext& context, const Merge& merge, const Source& target,
                     const std::string& table) {
    runSql(context, "CREATE TEMP TABLE IF NOT EXISTS ora_merge_updated(r INTEGER PRIMARY KEY)");
    runSql(context, std::string("DELETE FROM ") + updatedRows);
    std::vector<Binding> bindings;
    ExpressionTranslator translator(context, &target, bindings);
    const auto match = existsMatch(merge, merge.matched->where.get());
    runSql(context,
           std::string("INSERT INTO ") + updatedRows + " SELECT rowid FROM " + table + " WHERE " +
               translator.translate(*match, ExpressionRules{}).sql,
           bindings);
}

std::int64_t runMatchedUpdate(ExecutionContext& context, const Merge& merge) {
    Update update;
    update.table = merge.target;
    for (const auto& written : merge.matched->assignments) {
        Assignment assignment;
        assignment.column = written.column;
        if (written.value) {
            // The value of the one source row that matches.
            assignment.value = makeExpr(Expr::Kind::Subquery, written.value->begin);
            assignment.value->subquery =
                matchingRows(merge, copyExpr(*written.value), merge.matched->where.get());
        }
        update.assignments.push_back(std::move(assignment));
    }
    update.where = existsMatch(merge, merge.matched->where.get());
    return runUpdate(context, update);
}

void runMatchedDelete(ExecutionContext& context, const Merge& merge, const Source& target,
                      const std::string& table) {
    std::vector<Binding> bindings;
    ExpressionTranslator translator(context, &target, bindings);
    const auto match = existsMatch(merge, merge.matched->deleteWhere.get());
    runSql(context,
           "DELETE FROM " + table + " WHERE rowid IN (SELECT r FROM " + updatedRows + ") AND " +
               translator.translate(*match, ExpressionRules{}).sql,
           bindings);
    runSql(context, std::string("DELETE FROM ") + updatedRows);
}

std::int64_t runNotMatchedInsert(ExecutionContext& context, const Merge& merge,
                                 const TableInfo& table) {
    const MergeInsert& written = *merge.notMatched;
    Insert insert;
    insert.table = merge.target;
    auto select = std::make_unique<Select>();
    select->from = merge.source;
    // A DEFAULT value is the column left out.
    bool defaults = false;
    for (const auto& value : written.values)
        defaults = defaults || !value;
    std::vector<Identifier> columns = written.columns;
    if (defaults && columns.empty())
        for (const auto& column : table.columns)
            columns.push_back(Identifier{column.name, true, 0});
    for (std::size_t i = 0; i < written.values.size(); ++i) {
        if (!written.values[i])
            continue;
        if (i < columns.size() && defaults)
            insert.columns.push_back(columns[i]);
        select->items.push_back(SelectItem{copyExpr(*written.values[i]), {}, {}, {}});
    }
    if (!defaults)
        insert.columns = columns;
    else if (columns.size() != written.values.size())
        throw EngineError(columns.size() < written.values.size() ? ErrorKind::TooManyValues
                                                                 : ErrorKind::NotEnoughValues);
    auto matched = makeExpr(Expr::Kind::Exists, merge.on->begin);
    matched->subquery = std::make_unique<Select>();
    matched->subquery->items.push_back(SelectItem{one(merge.on->begin), {}, {}, {}});
    matched->subquery->from = merge.target;
    matched->subquery->where = copyExpr(*merge.on);
    auto unmatched = makeExpr(Expr::Kind::Unary, merge.on->begin);
    unmatched->op = "NOT";
    unmatched->args.push_back(std::move(matched));
    select->where = both(std::move(unmatched), copyExpr(written.where));
    insert.select = std::move(select);
    return runInsert(context, insert);
}

} // namespace

std::int64_t runMerge(ExecutionContext& context, const Merge& merge) {
    auto table = resolveTable(context, merge.target.table);
    std::optional<std::string> alias;
    if (merge.target.alias)
        alias = merge.target.alias->name;
    const Source target = tableSource(table, alias);
    const std::string physical = quoteSqlName(table->physical);
    std::int64_t merged = 0;
    if (merge.matched) {
        checkOnColumnsKept(merge, target, alias.value_or(table->name));
        checkStableRows(context, merge, target, physical);
        if (merge.matched->deleteWhere)
            noteUpdatedRows(context, merge, target, physical);
        merged += runMatchedUpdate(context, merge);
    }
    if (merge.notMatched)
        merged += runNotMatchedInsert(context, merge, *table);
    if (merge.matched && merge.matched->deleteWhere)
        runMatchedDelete(context, merge, target, physical);
    return merged;
}

} // namespace dbupdate::embedded
