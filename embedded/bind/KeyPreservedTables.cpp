// Which tables of a join keep their keys: each of their rows is at most one row of the join.
#include "KeyPreservedTables.h"

#include <algorithm>
#include <string>
#include <utility>

namespace dbupdate::embedded {

namespace {

constexpr std::size_t anySource = static_cast<std::size_t>(-1);

// column = value, among the AND-ed conditions: the column's source and name, and the source the
// value is a column of (anySource for a literal or a column of an enclosing statement).
struct Equation {
    std::size_t source = 0;
    std::string column;
    std::size_t valueSource = anySource;
};

void addConjuncts(const BoundExpr& condition, std::vector<const BoundExpr*>& conjuncts) {
    if (condition.form == BoundExpr::Form::Logical && condition.op == "AND") {
        for (const BoundExpr& operand : condition.args)
            addConjuncts(operand, conjuncts);
        return;
    }
    conjuncts.push_back(&condition);
}

std::vector<const BoundExpr*> conjunctsOf(const BoundFrom& from) {
    std::vector<const BoundExpr*> conjuncts;
    for (const BoundExpr& condition : from.where)
        addConjuncts(condition, conjuncts);
    for (const BoundJoin& join : from.joins)
        for (const BoundExpr& condition : join.on)
            addConjuncts(condition, conjuncts);
    return conjuncts;
}

// The columns of `from`'s sources that `expr` names outside its subqueries.
void addColumns(const BoundFrom& from, const BoundExpr& expr,
                std::vector<std::pair<std::size_t, std::string>>& columns) {
    if (expr.form == BoundExpr::Form::Column)
        if (const auto source = sourceOfColumn(from, expr.column))
            columns.emplace_back(*source, expr.column->name);
    for (const BoundExpr& arg : expr.args)
        addColumns(from, arg, columns);
}

std::vector<Equation> equations(const BoundFrom& from) {
    std::vector<Equation> found;
    for (const BoundExpr* conjunct : conjunctsOf(from)) {
        if (conjunct->form != BoundExpr::Form::Comparison || conjunct->op != "=" ||
            conjunct->args.size() != 2)
            continue;
        for (const auto& [key, value] : {std::pair{&conjunct->args[0], &conjunct->args[1]},
                                         std::pair{&conjunct->args[1], &conjunct->args[0]}}) {
            if (key->form != BoundExpr::Form::Column)
                continue;
            const auto source = sourceOfColumn(from, key->column);
            if (!source)
                continue;
            if (value->form == BoundExpr::Form::Literal) {
                found.push_back({*source, key->column->name, anySource});
            } else if (value->form == BoundExpr::Form::Column) {
                const auto valueSource = sourceOfColumn(from, value->column);
                if (valueSource != source)
                    found.push_back({*source, key->column->name, valueSource.value_or(anySource)});
            }
        }
    }
    return found;
}

// The column lists of the source's keys.
std::vector<std::vector<std::string>> keysOf(const Source& source) {
    std::vector<std::vector<std::string>> keys;
    if (!source.table)
        return keys;
    for (const ConstraintInfo& constraint : source.table->constraints)
        if ((constraint.type == 'P' || constraint.type == 'U') && constraint.enabled)
            keys.push_back(constraint.columns);
    for (const IndexInfo& index : source.table->indexes) {
        if (!index.unique || index.functionBased())
            continue;
        std::vector<std::string> columns;
        for (const IndexColumn& column : index.columns)
            columns.push_back(*column.column);
        keys.push_back(std::move(columns));
    }
    return keys;
}

} // namespace

std::vector<bool> nullSuppliedSources(const BoundFrom& from) {
    std::vector<bool> supplied(from.sources.size());
    auto mark = [&](const Source* source) {
        for (std::size_t i = 0; i < from.sources.size(); ++i)
            if (&from.sources[i] == source)
                supplied[i] = true;
    };
    for (std::size_t j = 0; j < from.joins.size(); ++j) {
        const Join::Type type = from.joins[j].type;
        if (type == Join::Type::Left || type == Join::Type::Full)
            mark(from.joins[j].source);
        if (type == Join::Type::Right || type == Join::Type::Full)
            for (std::size_t before = 0; before < j; ++before)
                mark(from.joins[before].source);
    }
    return supplied;
}

std::vector<std::string> joinColumns(const BoundFrom& from, std::size_t source) {
    std::vector<std::string> joining;
    for (const BoundExpr* conjunct : conjunctsOf(from)) {
        std::vector<std::pair<std::size_t, std::string>> columns;
        addColumns(from, *conjunct, columns);
        const bool joins = std::any_of(columns.begin(), columns.end(),
                                       [&](const auto& column) { return column.first != source; });
        if (joins)
            for (const auto& [columnSource, name] : columns)
                if (columnSource == source)
                    joining.push_back(name);
    }
    return joining;
}

std::optional<std::size_t> sourceOfColumn(const BoundFrom& from, const SourceColumn* column) {
    for (std::size_t i = 0; i < from.sources.size(); ++i)
        for (const SourceColumn& candidate : from.sources[i].columns)
            if (&candidate == column)
                return i;
    return std::nullopt;
}

std::vector<bool> keyPreservedSources(const BoundFrom& from) {
    const std::size_t count = from.sources.size();
    const std::vector<Equation> found = equations(from);
    std::vector<std::vector<std::vector<std::string>>> keys;
    for (const Source& source : from.sources)
        keys.push_back(keysOf(source));
    const std::vector<bool> supplied = nullSuppliedSources(from);

    std::vector<bool> preserved(count);
    for (std::size_t start = 0; start < count; ++start) {
        if (supplied[start])
            continue;
        std::vector<bool> reached(count);
        reached[start] = true;
        auto determined = [&](std::size_t source, const std::string& column) {
            return std::any_of(found.begin(), found.end(), [&](const Equation& equation) {
                return equation.source == source && equation.column == column &&
                       (equation.valueSource == anySource || reached[equation.valueSource]);
            });
        };
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t other = 0; other < count; ++other) {
                if (reached[other])
                    continue;
                const bool joinedByKey =
                    std::any_of(keys[other].begin(), keys[other].end(), [&](const auto& key) {
                        return !key.empty() &&
                               std::all_of(key.begin(), key.end(), [&](const std::string& c) {
                                   return determined(other, c);
                               });
                    });
                if (joinedByKey)
                    reached[other] = grew = true;
            }
        }
        preserved[start] = std::all_of(reached.begin(), reached.end(), [](bool r) { return r; });
    }
    return preserved;
}

} // namespace dbupdate::embedded
