// Marks the views over a changed object VALID or INVALID by binding their queries again, and
// lists the types their columns now have.
#include "ViewStatus.h"

#include "common/Overloaded.h"
#include "embedded/bind/ViewSource.h"
#include "embedded/error/EngineError.h"

#include <optional>
#include <set>

namespace dbupdate::embedded {

namespace {

// The view's columns as its query now gives them; nullopt when it no longer binds.
std::optional<std::vector<ViewColumn>> compiledColumns(ExecutionContext& context,
                                                       const ViewInfo& view) {
    try {
        return viewColumnsNow(context, view);
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

// The objects whose readers may now bind differently.
std::vector<Catalog::ObjectKey> changedObjects(ExecutionContext& context,
                                               const BoundStatement& statement) {
    return std::visit(
        Overloaded{
            [&](const BoundCreateTable& create) {
                return std::vector<Catalog::ObjectKey>{
                    {context.owner(create.syntax->table), create.syntax->table.name.name}};
            },
            [&](const BoundAlterTable& alter) {
                const ObjectName& table = alter.syntax->table;
                std::vector<Catalog::ObjectKey> changed{{context.owner(table), table.name.name}};
                if (alter.syntax->action == AlterTable::Action::RenameTable)
                    changed.emplace_back(context.owner(table), alter.syntax->names.at(0).name);
                return changed;
            },
            [](const BoundDrop& drop) {
                return std::vector<Catalog::ObjectKey>{{drop.owner, drop.name}};
            },
            [](const BoundCreateView& create) {
                return std::vector<Catalog::ObjectKey>{{create.view.owner, create.view.name}};
            },
            [](const auto&) { return std::vector<Catalog::ObjectKey>{}; },
        },
        statement.bound);
}

} // namespace

void refreshViewStatus(ExecutionContext& context, const BoundStatement& statement) {
    std::vector<Catalog::ObjectKey> waiting;
    for (const auto& [owner, name] : changedObjects(context, statement))
        for (auto& reader : context.catalog.viewsReading(owner, name))
            waiting.push_back(std::move(reader));
    if (waiting.empty())
        return;
    // The definition may have left table layouts cached from before it.
    context.catalog.forget();
    std::set<Catalog::ObjectKey> seen;
    while (!waiting.empty()) {
        const Catalog::ObjectKey view = waiting.back();
        waiting.pop_back();
        if (!seen.insert(view).second)
            continue;
        const auto info = context.catalog.findView(view.first, view.second);
        if (!info)
            continue;
        auto columns = compiledColumns(context, *info);
        const bool valid = columns.has_value();
        if (valid != info->valid)
            context.catalog.setViewValid(view.first, view.second, valid);
        if (columns) {
            // A changed column of a table it reads may change the types it lists.
            ViewInfo compiled = *info;
            compiled.columns = std::move(*columns);
            context.catalog.storeViewColumnTypes(compiled);
        }
        for (auto& reader : context.catalog.viewsReading(view.first, view.second))
            waiting.push_back(std::move(reader));
    }
}

} // namespace dbupdate::embedded
