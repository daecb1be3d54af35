// Binds again the queries of the views over a changed object, through the views over those.
#include "ViewRecompilation.h"

#include "ViewSource.h"
#include "common/Overloaded.h"
#include "embedded/error/EngineError.h"

#include <set>

namespace dbupdate::embedded {

namespace {

std::optional<std::vector<ViewColumn>> compiledColumns(BindContext& context, const ViewInfo& view) {
    try {
        return viewColumnsNow(context, view);
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

// The objects whose readers may now bind differently.
std::vector<Catalog::ObjectKey> changedObjects(BindContext& context,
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

std::vector<RecompiledView> recompileViewsOver(BindContext& context,
                                               const BoundStatement& statement) {
    std::vector<Catalog::ObjectKey> waiting;
    for (const auto& [owner, name] : changedObjects(context, statement))
        for (auto& reader : context.catalog.viewsReading(owner, name))
            waiting.push_back(std::move(reader));
    if (waiting.empty())
        return {};
    // The definition may have left table layouts cached from before it.
    context.catalog.forget();
    std::vector<RecompiledView> recompiled;
    std::set<Catalog::ObjectKey> seen;
    while (!waiting.empty()) {
        const Catalog::ObjectKey view = waiting.back();
        waiting.pop_back();
        if (!seen.insert(view).second)
            continue;
        auto info = context.catalog.findView(view.first, view.second);
        if (!info)
            continue;
        auto columns = compiledColumns(context, *info);
        recompiled.push_back({std::move(*info), std::move(columns)});
        for (auto& reader : context.catalog.viewsReading(view.first, view.second))
            waiting.push_back(std::move(reader));
    }
    return recompiled;
}

} // namespace dbupdate::embedded
