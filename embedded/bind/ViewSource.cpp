// Binds a view's stored query where a statement names the view, in the view owner's schema.
#include "ViewSource.h"

#include "QueryBinder.h"
#include "ViewColumnTypes.h"
#include "embedded/error/EngineError.h"
#include "embedded/parse/Parsers.h"

#include <algorithm>
#include <utility>

namespace dbupdate::embedded {

namespace {

// Nesting no real schema comes near; a deeper one is refused before it can exhaust the stack.
constexpr std::size_t deepestViewNesting = 32;

// While a view's query binds, the view is on the stack of views being bound: a view met again
// there is circular.
class ViewBinding {
public:
    ViewBinding(SessionState& state, const ViewInfo& view) : stack_(state.viewsBeingBound) {
        const Catalog::ObjectKey key{view.owner, view.name};
        if (std::find(stack_.begin(), stack_.end(), key) != stack_.end())
            throw EngineError(ErrorKind::ViewCircular);
        if (stack_.size() >= deepestViewNesting)
            throw EngineError(ErrorKind::Unimplemented);
        stack_.push_back(key);
    }
    ~ViewBinding() { stack_.pop_back(); }
    ViewBinding(const ViewBinding&) = delete;
    ViewBinding& operator=(const ViewBinding&) = delete;

private:
    std::vector<Catalog::ObjectKey>& stack_;
};

// The session's user stands for the default schema while a view's query binds; the USER
// function reads the session's own when the statement runs.
class DefaultSchema {
public:
    DefaultSchema(SessionState& state, const std::string& owner)
        : state_(state), user_(std::exchange(state.user, owner)) {}
    ~DefaultSchema() { state_.user = user_; }
    DefaultSchema(const DefaultSchema&) = delete;
    DefaultSchema& operator=(const DefaultSchema&) = delete;

private:
    SessionState& state_;
    std::string user_;
};

void addNamed(const Expr& expr, const std::string& owner, std::vector<Catalog::ObjectKey>& names);

void addNamed(const TableReference& reference, const std::string& owner,
              std::vector<Catalog::ObjectKey>& names) {
    if (reference.inlineView) {
        for (const auto& found : objectsNamed(*reference.inlineView, owner))
            names.push_back(found);
        return;
    }
    const ObjectName& table = reference.table;
    names.emplace_back(table.schema ? table.schema->name : owner, table.name.name);
}

void addNamed(const Expr& expr, const std::string& owner, std::vector<Catalog::ObjectKey>& names) {
    if (expr.subquery)
        for (const auto& found : objectsNamed(*expr.subquery, owner))
            names.push_back(found);
    for (const auto& arg : expr.args)
        addNamed(*arg, owner, names);
}

} // namespace

// By heading, in order, so that a `*` that now gives more columns still finds the ones the view
// was made of; a column without a heading (a view made invalid whose query had a `*`) by its
// position, as long as the query gives exactly the columns the view names.
std::vector<std::size_t> viewItems(const ViewInfo& view, const BoundQuery& query) {
    std::vector<std::size_t> items;
    std::vector<bool> taken(query.items.size());
    for (const auto& column : view.columns) {
        if (column.queryHeading.empty()) {
            const std::size_t position = items.size();
            if (query.items.size() != view.columns.size() || taken[position])
                throw EngineError(ErrorKind::ViewHasErrors,
                                  {"view \"" + view.owner + "." + view.name + "\""});
            taken[position] = true;
            items.push_back(position);
            continue;
        }
        std::size_t found = 0;
        while (found < query.items.size() &&
               (taken[found] || query.items[found].heading != column.queryHeading))
            ++found;
        if (found == query.items.size())
            throw EngineError(ErrorKind::ViewHasErrors,
                              {"view \"" + view.owner + "." + view.name + "\""});
        taken[found] = true;
        items.push_back(found);
    }
    return items;
}

BoundQuery bindQueryInSchema(BindContext& context, const Select& select, const std::string& owner,
                             std::vector<Binding>& bindings) {
    DefaultSchema schema(context.state, owner);
    return bindQuery(context, select, bindings, false);
}

BoundQuery bindViewQuery(BindContext& context, const ViewInfo& view,
                         std::vector<Binding>& bindings) {
    ViewBinding binding(context.state, view);
    try {
        const Statement parsed = parseStatement(view.text);
        return bindQueryInSchema(context, std::get<Select>(parsed), view.owner, bindings);
    } catch (const EngineError& error) {
        if (error.kind() == ErrorKind::ViewCircular || error.kind() == ErrorKind::Unimplemented)
            throw;
        throw EngineError(ErrorKind::ViewHasErrors,
                          {"view \"" + view.owner + "." + view.name + "\""});
    }
}

SourceColumn selectedColumn(const BoundQuery& query, std::size_t position, std::string name) {
    const BoundSelectItem& item = query.items[position];
    SourceColumn column;
    column.name = std::move(name);
    column.sql = "c" + std::to_string(position + 1);
    if (item.column)
        column.type = item.column->type;
    column.kind = item.expr.kind;
    column.numeric = item.expr.kind == ValueKind::Number;
    column.query = &query;
    column.item = position;
    return column;
}

std::vector<ViewColumn> viewColumnsNow(BindContext& context, const ViewInfo& view) {
    std::vector<Binding> bindings;
    const BoundQuery query = bindViewQuery(context, view, bindings);
    const std::vector<std::size_t> items = viewItems(view, query);
    std::vector<ViewColumn> columns = view.columns;
    for (std::size_t i = 0; i < items.size(); ++i) {
        describeViewColumn(query, items[i], bindings, columns[i]);
        // Once it binds, the view keeps the columns it was made of, as any other view.
        columns[i].queryHeading = query.items[items[i]].heading;
    }
    return columns;
}

Source viewSource(BindContext& context, const TableReference& reference, const ViewInfo& view,
                  std::vector<Binding>& bindings) {
    auto query = std::make_shared<BoundQuery>(bindViewQuery(context, view, bindings));
    Source source;
    source.name = view.name;
    if (reference.alias)
        source.alias = reference.alias->name;
    const std::vector<std::size_t> items = viewItems(view, *query);
    for (std::size_t i = 0; i < items.size(); ++i)
        source.columns.push_back(selectedColumn(*query, items[i], view.columns[i].name));
    source.view = std::move(query);
    return source;
}

std::vector<Catalog::ObjectKey> objectsNamed(const Select& select, const std::string& owner) {
    std::vector<Catalog::ObjectKey> names;
    addNamed(select.from, owner, names);
    for (const auto& join : select.joins) {
        addNamed(join.table, owner, names);
        if (join.on)
            addNamed(*join.on, owner, names);
    }
    for (const auto& item : select.items)
        if (item.expr)
            addNamed(*item.expr, owner, names);
    for (const Expr* expr : {select.where.get(), select.having.get()})
        if (expr)
            addNamed(*expr, owner, names);
    for (const auto& group : select.groupBy)
        addNamed(*group, owner, names);
    for (const auto& order : select.orderBy)
        addNamed(*order.expr, owner, names);
    for (const auto& operation : select.setOperations)
        for (const auto& found : objectsNamed(*operation.query, owner))
            names.push_back(found);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void refuseChangeThroughView(BindContext& context, const ObjectName& name,
                             const std::vector<Identifier>& columns, bool allColumns) {
    const std::string owner = context.owner(name);
    if (context.catalog.findTable(owner, name.name.name))
        return;
    const auto view = context.catalog.findView(owner, name.name.name);
    if (!view)
        return;
    std::vector<Binding> bindings;
    const BoundQuery query = bindViewQuery(context, *view, bindings);
    if (query.distinct || query.aggregated || !query.setOperations.empty())
        throw EngineError(ErrorKind::ViewNotUpdatable);
    const std::vector<std::size_t> items = viewItems(*view, query);
    for (std::size_t i = 0; i < view->columns.size(); ++i) {
        const bool set =
            allColumns || std::any_of(columns.begin(), columns.end(), [&](const Identifier& c) {
                return c.name == view->columns[i].name;
            });
        if (set && !query.items[items[i]].column)
            throw EngineError(ErrorKind::ViewVirtualColumn);
    }
}

} // namespace dbupdate::embedded
