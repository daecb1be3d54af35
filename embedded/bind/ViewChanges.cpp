// INSERT, UPDATE, DELETE and MERGE of a view, as the same statement of the one table it writes.
#include "ViewChanges.h"

#include "ExpressionBinder.h"
#include "FromBinder.h"
#include "KeyPreservedTables.h"
#include "ViewSource.h"
#include "embedded/error/EngineError.h"
#include "embedded/parse/Parsers.h"
#include "embedded/parse/SyntaxCopy.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace dbupdate::embedded {

namespace {

// The view's names of its one table's columns, qualified as the statement names the view, so
// that they mean the same inside the statement's subqueries; a subquery's own names stay.
void qualifyTableColumns(Expr& expr, const Source& table, const Identifier& qualifier) {
    if (expr.kind == Expr::Kind::Column && expr.names.size() <= 2 &&
        table.find(expr.names.back().name))
        expr.names = {qualifier, expr.names.back()};
    for (auto& arg : expr.args)
        qualifyTableColumns(*arg, table, qualifier);
}

enum class ViewChange { Insert, Update, Delete, Merge };

// The view a statement changes, in the terms of the one table it writes.
struct ViewOverTable {
    TableReference table;  // the table (or view) it writes, named as the statement names the view
    std::string qualifier; // what names the view in the statement: its alias, else its name
    std::vector<std::string> names; // the view's columns
    std::vector<ExprPtr> selected;  // what each selects, over the table's columns
    std::vector<bool> bare;         // each a column of the table, which may be set
    ExprPtr where;                  // the view's WHERE: the rows of the table the view shows
    bool checkOption = false;       // WITH CHECK OPTION
    BoundQuery query;
    std::size_t target = 0; // the source of the view's query that is `table`

    const Source& base() const { return query.from.sources[target]; }

    ExprPtr qualifiedCopy(const Expr& expr) const {
        ExprPtr copy = copyExpr(expr);
        qualifyTableColumns(*copy, base(), *table.alias);
        return copy;
    }

    std::optional<std::size_t> column(const std::string& name) const {
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            return std::nullopt;
        return static_cast<std::size_t>(found - names.begin());
    }
};

// The syntax of the select item that gives the view's `heading`, among those not yet taken.
const Expr* selectedExpression(const Select& select, const std::string& heading,
                               std::vector<bool>& taken) {
    for (std::size_t i = 0; i < select.items.size(); ++i) {
        const SelectItem& item = select.items[i];
        if (taken[i] || !item.expr)
            continue;
        const std::string itemHeading = item.alias ? item.alias->name
                                        : item.expr->kind == Expr::Kind::Column
                                            ? item.expr->names.back().name
                                            : item.heading;
        if (itemHeading == heading) {
            taken[i] = true;
            return item.expr.get();
        }
    }
    return nullptr;
}

// The statement's WHERE and the view's, both to hold.
ExprPtr bothConditions(ExprPtr statement, ExprPtr view) {
    if (!statement || !view)
        return statement ? std::move(statement) : std::move(view);
    auto both = std::make_unique<Expr>();
    both->kind = Expr::Kind::Binary;
    both->op = "AND";
    both->begin = statement->begin;
    both->end = statement->end;
    both->args.push_back(std::move(statement));
    both->args.push_back(std::move(view));
    return both;
}

// The qualifiers of a view's query renamed, as (from, to) pairs of distinct `from` names.
using Renames = std::vector<std::pair<std::string, std::string>>;

void requalify(Select& select, Renames renames);

void requalify(Expr& expr, const Renames& renames) {
    if (expr.kind == Expr::Kind::Column && expr.names.size() >= 2) {
        const Identifier& qualifier = expr.names[expr.names.size() - 2];
        for (const auto& [from, to] : renames)
            if (qualifier.name == from) {
                expr.names = {Identifier{to, true, qualifier.position}, expr.names.back()};
                break;
            }
    }
    for (auto& arg : expr.args)
        requalify(*arg, renames);
    if (expr.subquery)
        requalify(*expr.subquery, renames);
}

// Each expression of one query block, not those of the blocks its set operations add.
void forEachExpressionOfBlock(Select& select, const std::function<void(Expr&)>& visit) {
    auto each = [&](ExprPtr& expr) {
        if (expr)
            visit(*expr);
    };
    for (auto& item : select.items)
        each(item.expr);
    for (auto& join : select.joins)
        each(join.on);
    each(select.where);
    for (auto& group : select.groupBy)
        each(group);
    each(select.having);
    for (auto& order : select.orderBy)
        each(order.expr);
}

// A subquery's own FROM hides the names it gives.
void requalify(Select& select, Renames renames) {
    auto declares = [&](const std::string& name) {
        auto named = [&](const TableReference& reference) {
            return (reference.alias ? reference.alias->name : reference.table.name.name) == name;
        };
        return named(select.from) ||
               std::any_of(select.joins.begin(), select.joins.end(),
                           [&](const Join& join) { return named(join.table); });
    };
    std::erase_if(renames, [&](const auto& rename) { return declares(rename.first); });
    if (renames.empty())
        return;
    forEachExpressionOfBlock(select, [&](Expr& expr) { requalify(expr, renames); });
    for (auto& operation : select.setOperations)
        requalify(*operation.query, renames);
}

// The rows of a join view's other tables that join one row of the table it writes, selecting
// `item`: `conditions` name that table by the statement's name of the view.
ExprPtr joinedRows(Expr::Kind kind, const std::vector<TableReference>& others,
                   const Expr* conditions, ExprPtr item) {
    auto rows = std::make_unique<Select>();
    rows->from = others.front();
    for (std::size_t i = 1; i < others.size(); ++i) {
        Join join;
        join.table = others[i];
        rows->joins.push_back(std::move(join));
    }
    if (conditions)
        rows->where = copyExpr(*conditions);
    SelectItem selected;
    selected.expr = std::move(item);
    selected.heading = "VIEW$COLUMN";
    rows->items.push_back(std::move(selected));
    auto expr = std::make_unique<Expr>();
    expr->kind = kind;
    expr->subquery = std::move(rows);
    return expr;
}

ExprPtr columnOf(const std::string& qualifier, const std::string& column) {
    auto expr = std::make_unique<Expr>();
    expr->kind = Expr::Kind::Column;
    expr->names = {Identifier{qualifier, true, 0}, Identifier{column, true, 0}};
    return expr;
}

// The sources of a view's join whose columns `expr` names outside its subqueries.
std::vector<std::size_t> sourcesNamed(const Expr& expr, const BoundFrom& from,
                                      const std::vector<const TableReference*>& written) {
    std::vector<std::size_t> found;
    if (expr.kind == Expr::Kind::Column) {
        for (std::size_t k = 0; k < written.size(); ++k) {
            const TableReference& table = *written[k];
            const std::string name = table.alias ? table.alias->name : table.table.name.name;
            const bool names = expr.names.size() >= 2
                                   ? expr.names[expr.names.size() - 2].name == name
                                   : from.sources[k].find(expr.names.back().name) != nullptr;
            if (names)
                found.push_back(k);
        }
    }
    for (const auto& arg : expr.args)
        for (const std::size_t k : sourcesNamed(*arg, from, written))
            found.push_back(k);
    return found;
}

bool marksOuterJoin(const Expr& expr) {
    return (expr.kind == Expr::Kind::Column && expr.outerJoin) ||
           std::any_of(expr.args.begin(), expr.args.end(),
                       [](const ExprPtr& arg) { return marksOuterJoin(*arg); });
}

void clearOuterJoinMarks(Expr& expr) {
    expr.outerJoin = false;
    for (auto& arg : expr.args)
        clearOuterJoinMarks(*arg);
}

// A join view's conditions over the table written (under the statement's name of the view):
// those every row the view shows meets, and for each table an outer join may fill with nulls,
// those with the conditions that pick its row. An outer join that hangs on another such table,
// or a condition of every row that reads one, is not changed through.
struct JoinConditions {
    std::vector<bool> supplied;
    ExprPtr inner;
    std::vector<ExprPtr> outer; // by source
};

JoinConditions joinConditions(const Select& select, const BoundFrom& from,
                              const std::vector<const TableReference*>& written,
                              const Renames& renames) {
    JoinConditions result;
    result.supplied = nullSuppliedSources(from);
    std::vector<const Expr*> inner;
    std::vector<std::vector<const Expr*>> outer(written.size());
    std::vector<const Expr*> conjuncts;
    if (select.where)
        splitConjuncts(*select.where, conjuncts);
    for (const Expr* conjunct : conjuncts) {
        if (!marksOuterJoin(*conjunct)) {
            inner.push_back(conjunct);
            continue;
        }
        // The table marked (+) is the one the condition picks a row of.
        std::optional<std::size_t> marked;
        for (const std::size_t k : sourcesNamed(*conjunct, from, written))
            if (result.supplied[k])
                marked = k;
        if (!marked)
            throw EngineError(ErrorKind::Unimplemented);
        outer[*marked].push_back(conjunct);
    }
    for (std::size_t i = 0; i < select.joins.size(); ++i) {
        std::vector<const Expr*> on;
        if (select.joins[i].on)
            splitConjuncts(*select.joins[i].on, on);
        auto& into = select.joins[i].type == Join::Type::Left ? outer[i + 1] : inner;
        into.insert(into.end(), on.begin(), on.end());
    }
    auto all = [&](const std::vector<const Expr*>& parts) {
        ExprPtr both;
        for (const Expr* part : parts)
            both = bothConditions(std::move(both), copyExpr(*part));
        if (both) {
            requalify(*both, renames);
            clearOuterJoinMarks(*both);
        }
        return both;
    };
    for (const Expr* conjunct : inner)
        for (const std::size_t k : sourcesNamed(*conjunct, from, written))
            if (result.supplied[k])
                throw EngineError(ErrorKind::Unimplemented);
    result.inner = all(inner);
    result.outer.resize(written.size());
    for (std::size_t n = 0; n < written.size(); ++n) {
        if (!result.supplied[n])
            continue;
        for (const Expr* conjunct : outer[n])
            for (const std::size_t k : sourcesNamed(*conjunct, from, written))
                if (k != n && result.supplied[k])
                    throw EngineError(ErrorKind::Unimplemented);
        std::vector<const Expr*> both = inner;
        both.insert(both.end(), outer[n].begin(), outer[n].end());
        result.outer[n] = all(both);
    }
    return result;
}

// The table of a join view a change writes. Oracle's rules: an INSERT or UPDATE sets columns
// of one table only (ORA-01776), a key-preserved one (ORA-01779); a DELETE deletes from the
// one key-preserved table (ORA-01752); no MERGE (ORA-38106). The column sources are those of
// the view's columns, nullopt for an expression.
std::size_t joinViewTarget(const ViewInfo& view, const BoundFrom& from, ViewChange change,
                           const std::vector<std::optional<std::size_t>>& columnSources,
                           const std::vector<Identifier>& columns, bool allColumns) {
    if (change == ViewChange::Merge)
        throw EngineError(ErrorKind::MergeIntoJoinView);
    const std::vector<bool> preserved = keyPreservedSources(from);
    if (change == ViewChange::Delete) {
        if (std::count(preserved.begin(), preserved.end(), true) != 1)
            throw EngineError(ErrorKind::JoinViewDeleteWithoutOneKeyTable);
        return static_cast<std::size_t>(std::find(preserved.begin(), preserved.end(), true) -
                                        preserved.begin());
    }
    std::optional<std::size_t> written;
    for (std::size_t i = 0; i < view.columns.size(); ++i) {
        const bool set =
            allColumns || std::any_of(columns.begin(), columns.end(), [&](const Identifier& c) {
                return c.name == view.columns[i].name;
            });
        if (!set || !columnSources[i])
            continue;
        if (written && *written != *columnSources[i])
            throw EngineError(ErrorKind::JoinViewSeveralTables);
        written = columnSources[i];
    }
    // Only names the view does not have were set.
    if (!written && columns.empty())
        throw EngineError(ErrorKind::Unimplemented);
    if (!written) {
        const Identifier& unknown = columns.front();
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + unknown.name + "\""},
                          unknown.position);
    }
    if (!preserved[*written])
        throw EngineError(ErrorKind::JoinViewColumnNotKeyPreserved);
    return *written;
}

// A view whose query joins tables, in the terms of the one table the change writes: that
// table's columns are its own, the others' columns and the view's expressions are what the
// joined rows of the other tables give (NULL where an outer join finds none), and the view
// shows the rows that have the inner-joined rows. Joins written with USING or NATURAL, joins of
// views, and RIGHT and FULL joins are not changed through; WITH CHECK OPTION, only an UPDATE
// that sets no column that joins, and a DELETE, of a table the join names once.
void overJoin(const ViewInfo& view, const Select& select, const TableReference& reference,
              ViewChange change, const std::vector<Identifier>& columns, bool allColumns,
              ViewOverTable& result) {
    const BoundFrom& from = result.query.from;
    std::vector<const TableReference*> written{&select.from};
    for (const Join& join : select.joins) {
        if (join.natural || !join.usingColumns.empty())
            throw EngineError(ErrorKind::Unimplemented);
        written.push_back(&join.table);
    }
    const bool tablesOnly =
        from.sources.size() == written.size() &&
        std::all_of(from.sources.begin(), from.sources.end(),
                    [](const Source& source) { return source.table && !source.view; });
    if (!tablesOnly)
        throw EngineError(ErrorKind::Unimplemented);

    const std::vector<std::size_t> items = viewItems(view, result.query);
    std::vector<std::optional<std::size_t>> columnSources;
    for (const std::size_t item : items) {
        const BoundSelectItem& selected = result.query.items[item];
        columnSources.push_back(selected.column ? sourceOfColumn(from, selected.column)
                                                : std::nullopt);
    }
    const std::size_t target =
        joinViewTarget(view, from, change, columnSources, columns, allColumns);
    const bool fullOrRight = std::any_of(from.joins.begin(), from.joins.end(), [](const auto& j) {
        return j.type == Join::Type::Right || j.type == Join::Type::Full;
    });
    if (fullOrRight)
        throw EngineError(ErrorKind::Unimplemented);
    if (view.checkOption()) {
        // Oracle takes no INSERT through a join view WITH CHECK OPTION, and sets neither the
        // columns that join nor those of a table the join names twice; the engine leaves
        // those refusals unimplemented.
        const auto& table = from.sources[target].table;
        const bool repeated =
            std::count_if(from.sources.begin(), from.sources.end(), [&](const Source& source) {
                return source.table->owner == table->owner && source.table->name == table->name;
            }) > 1;
        const std::vector<std::string> joining = joinColumns(from, target);
        const bool setsJoinColumn =
            std::any_of(columns.begin(), columns.end(), [&](const Identifier& column) {
                const auto index =
                    std::find_if(view.columns.begin(), view.columns.end(),
                                 [&](const ViewColumn& c) { return c.name == column.name; });
                if (index == view.columns.end())
                    return false;
                const BoundSelectItem& item =
                    result.query
                        .items[items[static_cast<std::size_t>(index - view.columns.begin())]];
                return std::find(joining.begin(), joining.end(), item.column->name) !=
                       joining.end();
            });
        if (change == ViewChange::Insert || repeated || setsJoinColumn)
            throw EngineError(ErrorKind::Unimplemented);
        result.checkOption = change == ViewChange::Update;
    }

    result.target = target;
    result.qualifier = reference.alias ? reference.alias->name : reference.table.name.name;
    const Identifier& position = reference.table.name;
    // The view's names of its tables; the statement's name of the view names the one written,
    // and another table the view names so is renamed.
    Renames renames;
    std::vector<TableReference> others;
    for (std::size_t k = 0; k < written.size(); ++k) {
        const TableReference& table = *written[k];
        const std::string name = table.alias ? table.alias->name : table.table.name.name;
        TableReference named;
        named.table.schema = table.table.schema.value_or(Identifier{view.owner, true, 0});
        named.table.name = Identifier{table.table.name.name, true, position.position};
        const std::string renamed = k == target                ? result.qualifier
                                    : name == result.qualifier ? "VIEW$JOIN" + std::to_string(k)
                                                               : name;
        named.alias = Identifier{renamed, true, position.position};
        renames.emplace_back(name, renamed);
        if (k == target)
            result.table = std::move(named);
        else
            others.push_back(std::move(named));
    }
    const JoinConditions joined = joinConditions(select, from, written, renames);
    // The tables of the rows that join one row of the table written: the inner-joined ones,
    // and with them the one an outer join may fill with nulls, when that one is read.
    std::vector<TableReference> inner;
    auto other = [&](std::size_t k) -> const TableReference& {
        return others[k < target ? k : k - 1];
    };
    for (std::size_t k = 0; k < written.size(); ++k)
        if (k != target && !joined.supplied[k])
            inner.push_back(other(k));
    auto rowsOf = [&](std::optional<std::size_t> supplied, ExprPtr item) -> ExprPtr {
        std::vector<TableReference> tables = inner;
        const Expr* conditions = joined.inner.get();
        if (supplied) {
            tables.push_back(other(*supplied));
            conditions = joined.outer[*supplied].get();
        }
        if (tables.empty()) {
            if (!item)
                return conditions ? copyExpr(*conditions) : nullptr;
            return item;
        }
        if (!item) {
            auto one = std::make_unique<Expr>();
            one->kind = Expr::Kind::Number;
            one->literal = "1";
            return joinedRows(Expr::Kind::Exists, tables, conditions, std::move(one));
        }
        return joinedRows(Expr::Kind::Subquery, tables, conditions, std::move(item));
    };

    std::vector<bool> taken(select.items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BoundSelectItem& item = result.query.items[items[i]];
        result.names.push_back(view.columns[i].name);
        result.bare.push_back(columnSources[i] == target);
        if (columnSources[i] == target) {
            result.selected.push_back(columnOf(result.qualifier, item.column->name));
        } else if (const auto source = columnSources[i]) {
            auto column = columnOf(renames[*source].second, item.column->name);
            result.selected.push_back(
                rowsOf(joined.supplied[*source] ? source : std::nullopt, std::move(column)));
        } else if (const Expr* expr = selectedExpression(select, item.heading, taken)) {
            std::optional<std::size_t> supplied;
            for (const std::size_t k : sourcesNamed(*expr, from, written))
                if (joined.supplied[k] && supplied && *supplied != k)
                    throw EngineError(ErrorKind::Unimplemented);
                else if (joined.supplied[k])
                    supplied = k;
            ExprPtr copy = copyExpr(*expr);
            requalify(*copy, renames);
            result.selected.push_back(rowsOf(supplied, std::move(copy)));
        } else {
            throw EngineError(ErrorKind::Unimplemented);
        }
    }
    result.where = rowsOf(std::nullopt, nullptr);
}

std::optional<ViewOverTable> viewOverTable(BindContext& context, const TableReference& reference,
                                           ViewChange change,
                                           const std::vector<Identifier>& columns,
                                           bool allColumns) {
    if (reference.inlineView)
        return std::nullopt;
    const ObjectName& name = reference.table;
    const std::string owner = context.owner(name);
    if (context.catalog.findTable(owner, name.name.name))
        return std::nullopt;
    const auto view = context.catalog.findView(owner, name.name.name);
    if (!view)
        return std::nullopt;
    if (view->readOnly)
        throw EngineError(ErrorKind::ViewReadOnly);
    refuseChangeThroughView(context, name, columns, allColumns);

    ViewOverTable result;
    std::vector<Binding> bindings;
    result.query = bindViewQuery(context, *view, bindings);
    const Statement parsed = parseStatement(view->text);
    const Select& select = std::get<Select>(parsed);
    // ROWNUM in the view decides which rows it shows, which a change cannot keep.
    if (result.query.from.rowLimit)
        throw EngineError(ErrorKind::ViewNotUpdatable);
    // Views over inline views are not changed through.
    if (select.from.inlineView)
        throw EngineError(ErrorKind::Unimplemented);
    if (!select.joins.empty()) {
        overJoin(*view, select, reference, change, columns, allColumns, result);
        return result;
    }
    if (result.query.from.sources.size() != 1)
        throw EngineError(ErrorKind::Unimplemented);
    const ObjectName& read = select.from.table;
    const std::string readOwner = read.schema ? read.schema->name : view->owner;
    if (!context.catalog.findTable(readOwner, read.name.name) &&
        !context.catalog.findView(readOwner, read.name.name))
        throw EngineError(ErrorKind::Unimplemented);

    result.checkOption = view->checkOption();
    result.qualifier = reference.alias ? reference.alias->name : name.name.name;
    result.table.table.schema = Identifier{readOwner, true, name.name.position};
    result.table.table.name = Identifier{read.name.name, true, name.name.position};
    result.table.alias = Identifier{result.qualifier, true, name.name.position};

    const std::vector<std::size_t> items = viewItems(*view, result.query);
    std::vector<bool> taken(select.items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BoundSelectItem& item = result.query.items[items[i]];
        result.names.push_back(view->columns[i].name);
        result.bare.push_back(item.column != nullptr);
        if (item.column) {
            auto expr = std::make_unique<Expr>();
            expr->kind = Expr::Kind::Column;
            expr->names = {*result.table.alias, Identifier{item.column->name, true, 0}};
            result.selected.push_back(std::move(expr));
        } else if (const Expr* expr = selectedExpression(select, item.heading, taken)) {
            result.selected.push_back(result.qualifiedCopy(*expr));
        } else {
            throw EngineError(ErrorKind::Unimplemented);
        }
    }
    if (select.where)
        result.where = result.qualifiedCopy(*select.where);
    return result;
}

void replaceViewColumns(Expr& expr, const ViewOverTable& view, bool inSubquery);

// Inside a subquery only names qualified by the view's name or alias are the view's.
void replaceViewColumns(Select& select, const ViewOverTable& view) {
    forEachExpressionOfBlock(select, [&](Expr& expr) { replaceViewColumns(expr, view, true); });
    for (auto& operation : select.setOperations)
        replaceViewColumns(*operation.query, view);
}

// The statement's names of the view's columns made what they select.
void replaceViewColumns(Expr& expr, const ViewOverTable& view, bool inSubquery) {
    if (expr.kind == Expr::Kind::Column) {
        const auto& names = expr.names;
        const bool namesView = (names.size() == 1 && !inSubquery) ||
                               (names.size() == 2 && names[0].name == view.qualifier) ||
                               (names.size() == 3 && names[1].name == view.qualifier);
        if (namesView) {
            const std::string& column = names.back().name;
            if (const auto index = view.column(column)) {
                const std::size_t begin = expr.begin, end = expr.end;
                expr = std::move(*copyExpr(*view.selected[*index]));
                expr.begin = begin;
                expr.end = end;
                return;
            }
            if (names.size() > 1 || view.base().find(column)) {
                std::string written;
                for (std::size_t i = names.size() > 1 ? names.size() - 2 : 0; i < names.size(); ++i)
                    written += (written.empty() ? "\"" : ".\"") + names[i].name + "\"";
                throw EngineError(ErrorKind::InvalidIdentifier, {written}, names.back().position);
            }
        }
    }
    for (auto& arg : expr.args)
        replaceViewColumns(*arg, view, inSubquery);
    if (expr.subquery)
        replaceViewColumns(*expr.subquery, view);
}

ExprPtr replacedCopy(const ExprPtr& expr, const ViewOverTable& view) {
    if (!expr)
        return nullptr;
    ExprPtr copy = copyExpr(*expr);
    replaceViewColumns(*copy, view, false);
    return copy;
}

// The table's column a view's column is; ORA-00904 for a name the view does not have.
Identifier tableColumn(const ViewOverTable& view, const Identifier& name) {
    const auto index = view.column(name.name);
    if (!index)
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + name.name + "\""}, name.position);
    if (!view.bare[*index])
        throw EngineError(ErrorKind::ViewVirtualColumn, {}, name.position);
    return Identifier{view.selected[*index]->names.back().name, true, name.position};
}

// The rows a change writes through `view` must meet the checks of the views above it, now over
// what the view reads; with the view's own WHERE from the first view WITH CHECK OPTION down.
ViewChecks checksBelow(const ViewChecks& above, const ViewOverTable& view) {
    if (!above && !view.checkOption)
        return std::nullopt;
    std::vector<ExprPtr> checks;
    if (above)
        for (const auto& check : *above)
            checks.push_back(replacedCopy(check, view));
    if (view.where)
        checks.push_back(copyExpr(*view.where));
    return checks;
}

// The names of a MERGE clause outside its subqueries made plain: a bare column of the view is
// qualified as the view, and a bare name that only the view's table has is the source's.
void qualifyMergeNames(Expr& expr, const ViewOverTable& view, const Source& source,
                       const Identifier& sourceQualifier) {
    if (expr.kind == Expr::Kind::Column && expr.names.size() == 1) {
        const Identifier name = expr.names.front();
        if (view.column(name.name)) {
            expr.names = {*view.table.alias, name};
        } else if (view.base().find(name.name)) {
            if (!source.find(name.name))
                throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + name.name + "\""},
                                  name.position);
            expr.names = {sourceQualifier, name};
        }
    }
    for (auto& arg : expr.args)
        qualifyMergeNames(*arg, view, source, sourceQualifier);
}

} // namespace

std::shared_ptr<const Insert> insertThroughView(BindContext& context, const Insert& insert) {
    auto view = viewOverTable(context, insert.table, ViewChange::Insert, insert.columns,
                              insert.columns.empty());
    if (!view)
        return nullptr;
    auto rewritten = std::make_shared<Insert>();
    rewritten->table = view->table;
    if (insert.columns.empty())
        for (const auto& name : view->names)
            rewritten->columns.push_back(tableColumn(*view, Identifier{name, true, 0}));
    for (const auto& name : insert.columns)
        rewritten->columns.push_back(tableColumn(*view, name));
    for (const auto& value : insert.values)
        rewritten->values.push_back(copyExpr(value));
    if (insert.select)
        rewritten->select = copySelect(*insert.select);
    rewritten->viewChecks = checksBelow(insert.viewChecks, *view);
    return rewritten;
}

std::shared_ptr<const Update> updateThroughView(BindContext& context, const Update& update) {
    std::vector<Identifier> setColumns;
    for (const Assignment& assignment : update.assignments) {
        if (assignment.rowColumns.empty())
            setColumns.push_back(assignment.column);
        for (const auto& name : assignment.rowColumns)
            setColumns.push_back(name);
    }
    auto view = viewOverTable(context, update.table, ViewChange::Update, setColumns, false);
    if (!view)
        return nullptr;
    auto rewritten = std::make_shared<Update>();
    rewritten->table = view->table;
    for (const Assignment& assignment : update.assignments) {
        Assignment written;
        if (assignment.rowColumns.empty())
            written.column = tableColumn(*view, assignment.column);
        for (const auto& name : assignment.rowColumns)
            written.rowColumns.push_back(tableColumn(*view, name));
        written.value = replacedCopy(assignment.value, *view);
        rewritten->assignments.push_back(std::move(written));
    }
    rewritten->viewChecks = checksBelow(update.viewChecks, *view);
    rewritten->where = bothConditions(replacedCopy(update.where, *view), std::move(view->where));
    return rewritten;
}

std::shared_ptr<const Delete> deleteThroughView(BindContext& context, const Delete& remove) {
    auto view = viewOverTable(context, remove.table, ViewChange::Delete, {}, false);
    if (!view)
        return nullptr;
    auto rewritten = std::make_shared<Delete>();
    rewritten->table = view->table;
    rewritten->where = bothConditions(replacedCopy(remove.where, *view), std::move(view->where));
    return rewritten;
}

std::vector<BoundExpr> bindViewChecks(BindContext& context, const std::vector<ExprPtr>& checks,
                                      const Source& row, std::vector<Binding>& bindings) {
    ExpressionBinder binder(context, {&row}, bindings);
    std::vector<BoundExpr> bound;
    for (const auto& check : checks)
        bound.push_back(binder.bind(*check, ExpressionRules{}));
    return bound;
}

std::shared_ptr<const Merge> mergeThroughView(BindContext& context, const Merge& merge) {
    std::vector<Identifier> setColumns;
    if (merge.matched)
        for (const Assignment& assignment : merge.matched->assignments)
            setColumns.push_back(assignment.column);
    if (merge.notMatched)
        for (const auto& name : merge.notMatched->columns)
            setColumns.push_back(name);
    const bool allColumns = merge.notMatched && merge.notMatched->columns.empty();
    auto view = viewOverTable(context, merge.target, ViewChange::Merge, setColumns, allColumns);
    if (!view)
        return nullptr;

    auto rewritten = std::make_shared<Merge>();
    rewritten->target = view->table;
    rewritten->source = merge.source;
    // An inline view without an alias gets one, so that its columns can be named apart from
    // the table's.
    if (!rewritten->source.alias && rewritten->source.inlineView)
        rewritten->source.alias = Identifier{"MERGE$SOURCE", true, merge.on->begin};
    const Identifier sourceQualifier =
        rewritten->source.alias ? *rewritten->source.alias : rewritten->source.table.name;
    Select sourceRows;
    sourceRows.from = rewritten->source;
    std::vector<Binding> unused;
    const BoundFrom from = bindFrom(context, sourceRows, unused, {});
    const Source& source = from.sources.front();
    auto clause = [&](const ExprPtr& expr) -> ExprPtr {
        if (!expr)
            return nullptr;
        ExprPtr copy = copyExpr(*expr);
        qualifyMergeNames(*copy, *view, source, sourceQualifier);
        replaceViewColumns(*copy, *view, true);
        return copy;
    };

    rewritten->viewChecks = checksBelow(merge.viewChecks, *view);
    // Only the rows the view shows are matched.
    rewritten->on = bothConditions(clause(merge.on), std::move(view->where));
    if (merge.matched) {
        MergeUpdate& update = rewritten->matched.emplace();
        for (const Assignment& assignment : merge.matched->assignments) {
            Assignment written;
            written.column = tableColumn(*view, assignment.column);
            written.value = clause(assignment.value);
            update.assignments.push_back(std::move(written));
        }
        update.where = clause(merge.matched->where);
        update.deleteWhere = clause(merge.matched->deleteWhere);
    }
    if (merge.notMatched) {
        MergeInsert& insert = rewritten->notMatched.emplace();
        if (merge.notMatched->columns.empty())
            for (const auto& name : view->names)
                insert.columns.push_back(tableColumn(*view, Identifier{name, true, 0}));
        for (const auto& name : merge.notMatched->columns)
            insert.columns.push_back(tableColumn(*view, name));
        for (const auto& value : merge.notMatched->values)
            insert.values.push_back(clause(value));
        insert.where = clause(merge.notMatched->where);
    }
    return rewritten;
}

} // namespace dbupdate::embedded
