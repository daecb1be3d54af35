// Binds CREATE [OR REPLACE] [FORCE] VIEW: a free name (or a view to replace), a query that
// binds (or, with FORCE, one that names what is missing, for an INVALID view), and a name for
// every column, given in the list or by the query.
#include "Binders.h"
#include "embedded/bind/ViewColumnTypes.h"
#include "embedded/bind/ViewSource.h"
#include "embedded/error/EngineError.h"

#include <algorithm>
#include <optional>
#include <set>

namespace dbupdate::embedded {

namespace {

// True when the view `key` is among the objects `named`, or read by one of them, at any depth.
bool reads(Catalog& catalog, const std::vector<Catalog::ObjectKey>& named,
           const Catalog::ObjectKey& key) {
    std::set<Catalog::ObjectKey> seen;
    std::vector<Catalog::ObjectKey> waiting = named;
    while (!waiting.empty()) {
        const Catalog::ObjectKey object = waiting.back();
        waiting.pop_back();
        if (object == key)
            return true;
        if (!seen.insert(object).second)
            continue;
        for (auto& further : catalog.objectsReadBy(object.first, object.second))
            waiting.push_back(std::move(further));
    }
    return false;
}

// A query that names a table, view or column that is missing: FORCE creates the view anyway.
bool namesSomethingMissing(const EngineError& error) {
    return error.kind() == ErrorKind::TableNotFound ||
           error.kind() == ErrorKind::InvalidIdentifier || error.kind() == ErrorKind::ViewHasErrors;
}

// The columns of a view whose query does not bind yet, from the select list as written: each
// under the heading its query will give it, by which it is found once the query binds.
std::vector<ViewColumn> writtenColumns(const CreateView& create) {
    const Select& select = *create.query;
    std::vector<ViewColumn> columns;
    const bool anyStar = std::any_of(select.items.begin(), select.items.end(),
                                     [](const SelectItem& item) { return !item.expr; });
    if (anyStar || !select.setOperations.empty()) {
        // What a `*` or a set operation gives is known only from its tables: the named columns
        // take the query's columns by position once it binds.
        if (create.columns.empty())
            throw EngineError(ErrorKind::Unimplemented);
        for (const auto& written : create.columns) {
            ViewColumn column;
            column.name = written.name;
            for (const auto& earlier : columns)
                if (earlier.name == column.name)
                    throw EngineError(ErrorKind::DuplicateColumn);
            columns.push_back(std::move(column));
        }
        return columns;
    }
    if (!create.columns.empty() && create.columns.size() != select.items.size())
        throw EngineError(ErrorKind::ViewColumnCount);
    for (std::size_t i = 0; i < select.items.size(); ++i) {
        const SelectItem& item = select.items[i];
        const bool bare = item.expr->kind == Expr::Kind::Column;
        if (create.columns.empty() && !bare && !item.alias)
            throw EngineError(ErrorKind::ColumnAliasNeeded);
        ViewColumn column;
        column.queryHeading = item.alias ? item.alias->name
                              : bare     ? item.expr->names.back().name
                                         : item.heading;
        column.name = create.columns.empty() ? column.queryHeading : create.columns[i].name;
        for (const auto& earlier : columns)
            if (earlier.name == column.name)
                throw EngineError(ErrorKind::DuplicateColumn);
        columns.push_back(std::move(column));
    }
    return columns;
}

} // namespace

BoundCreateView bindCreateView(BindContext& context, const CreateView& create) {
    BoundCreateView bound;
    bound.syntax = &create;
    ViewInfo& view = bound.view;
    view.owner = context.owner(create.name);
    view.name = create.name.name.name;
    view.text = create.text;
    view.readOnly = create.readOnly;
    if (view.owner != context.state.user && !context.catalog.userExists(view.owner))
        throw EngineError(ErrorKind::UserNotFound, {view.owner});
    const bool replaces = create.orReplace && context.catalog.findView(view.owner, view.name);
    if (!replaces && context.catalog.objectNameUsed(view.owner, view.name))
        throw EngineError(ErrorKind::NameInUse);
    // An unnamed option's constraint is named when the view is stored.
    if (const auto& written = create.optionConstraint) {
        const auto used = context.catalog.findConstraint(view.owner, written->name);
        const bool replacedOption = used && replaces && (used->type == 'V' || used->type == 'O') &&
                                    used->table == view.name;
        if (used && !replacedOption)
            throw EngineError(ErrorKind::ConstraintNameInUse, {}, written->position);
        view.optionConstraint = written->name;
    }
    bound.dependencies = objectsNamed(*create.query, view.owner);
    if (reads(context.catalog, bound.dependencies, {view.owner, view.name}))
        throw EngineError(ErrorKind::ViewCircular);

    std::vector<Binding> bindings;
    std::optional<BoundQuery> compiled;
    try {
        compiled = bindQueryInSchema(context, *create.query, view.owner, bindings);
    } catch (const EngineError& error) {
        if (!create.force || !namesSomethingMissing(error))
            throw;
    }
    if (!compiled) {
        view.valid = false;
        view.columns = writtenColumns(create);
        return bound;
    }
    const BoundQuery& query = *compiled;
    if (!create.columns.empty() && create.columns.size() != query.items.size())
        throw EngineError(ErrorKind::ViewColumnCount);
    for (std::size_t i = 0; i < query.items.size(); ++i) {
        const BoundSelectItem& item = query.items[i];
        if (create.columns.empty() && !item.column && !item.aliased)
            throw EngineError(ErrorKind::ColumnAliasNeeded);
        ViewColumn column;
        column.name = create.columns.empty() ? item.heading : create.columns[i].name;
        column.queryHeading = item.heading;
        describeViewColumn(query, i, bindings, column);
        for (const auto& earlier : view.columns)
            if (earlier.name == column.name)
                throw EngineError(ErrorKind::DuplicateColumn, {},
                                  create.columns.empty() ? 0 : create.columns[i].position);
        view.columns.push_back(std::move(column));
    }
    if (view.columns.size() > maxColumns)
        throw EngineError(ErrorKind::TooManyColumns);
    return bound;
}

} // namespace dbupdate::embedded
