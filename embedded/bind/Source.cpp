// The one table or view a statement reads, with its columns as SQL sees them.
#include "Source.h"

#include "embedded/catalog/DictionaryViews.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

const SourceColumn* Source::find(const std::string& columnName) const {
    for (const auto& column : columns)
        if (column.name == columnName)
            return &column;
    return nullptr;
}

bool Source::answersTo(const std::string& qualifier) const {
    return alias ? *alias == qualifier : name == qualifier;
}

ResolvedColumn resolveColumn(const std::vector<const Source*>& scope,
                             const std::vector<Identifier>& names) {
    ResolvedColumn resolved;
    const std::string& column = names.back().name;
    for (const Source* source : scope) {
        if (names.size() == 2 && !source->answersTo(names[0].name))
            continue;
        if (const SourceColumn* found = source->find(column)) {
            if (found->joinedBy != SourceColumn::JoinedBy::None) {
                if (names.size() == 2)
                    throw EngineError(found->joinedBy == SourceColumn::JoinedBy::Using
                                          ? ErrorKind::UsingColumnQualified
                                          : ErrorKind::NaturalColumnQualified,
                                      {}, names[0].position);
                continue;
            }
            if (resolved.column)
                throw EngineError(ErrorKind::AmbiguousColumn, {}, names.back().position);
            resolved = ResolvedColumn{found, source};
        }
    }
    return resolved;
}

void qualifySource(Source& source, const std::string& sqlName) {
    source.sqlName = sqlName;
    for (auto& column : source.columns)
        column.sql = sqlName + "." + column.sql;
}

Source tableSource(std::shared_ptr<const TableInfo> table, std::optional<std::string> alias) {
    Source source;
    source.from = quoteSqlName(table->physical);
    source.name = table->name;
    source.alias = std::move(alias);
    for (const auto& column : table->columns)
        source.columns.push_back(SourceColumn{column.name, quoteSqlName(column.physical),
                                              column.type, column.type.isNumeric()});
    source.table = std::move(table);
    return source;
}

std::shared_ptr<const TableInfo> resolveTable(BindContext& context, const ObjectName& name) {
    auto table = context.catalog.findTable(context.owner(name), name.name.name);
    if (!table)
        throw EngineError(ErrorKind::TableNotFound);
    return table;
}

Source resolveSource(BindContext& context, const TableReference& reference) {
    std::optional<std::string> alias;
    if (reference.alias)
        alias = reference.alias->name;
    const ObjectName& name = reference.table;
    if (auto table = context.catalog.findTable(context.owner(name), name.name.name))
        return tableSource(std::move(table), alias);
    const bool publicName = !name.schema || name.schema->name == "SYS";
    const DictionaryView* view = publicName ? DictionaryViews::find(name.name.name) : nullptr;
    if (!view)
        throw EngineError(ErrorKind::TableNotFound);
    if (view->sessionRows)
        context.sessionRowsRead.insert(*view->sessionRows);
    Source source;
    source.from = "(" + view->queryFor(context.state.sessionUser) + ")";
    source.name = view->name;
    source.alias = alias;
    for (std::size_t i = 0; i < view->columns.size(); ++i)
        source.columns.push_back(SourceColumn{view->columns[i], quoteSqlName(view->columns[i]),
                                              view->types[i], view->numeric[i]});
    return source;
}

} // namespace dbupdate::embedded
