// Binds CREATE TABLE: a free name in an existing schema and tablespace, its columns, and its
// constraints in the order they are added; or the columns a copy (AS SELECT) gets.
#include "Binders.h"
#include "embedded/bind/ColumnDefinitions.h"
#include "embedded/bind/ConstraintBinder.h"
#include "embedded/bind/QueryBinder.h"
#include "embedded/bind/ViewColumnTypes.h"
#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

using Type = ConstraintDefinition::Type;

std::string checkedTablespace(const PhysicalAttributes& physical) {
    if (!physical.tablespace)
        return "USERS";
    const std::string& name = physical.tablespace->name;
    if (name != "USERS" && name != "SYSTEM")
        throw EngineError(ErrorKind::TablespaceNotFound, {name}, physical.tablespace->position);
    return name;
}

// AS SELECT: each column named by its alias or the column it selects, of the type the view
// columns of the query would have; NOT NULL kept for a bare NOT NULL column only; no keys.
void bindAsSelect(BindContext& context, BoundCreateTable& bound) {
    bound.asSelect = bindQuery(context, *bound.syntax->asSelect, bound.bindings, false);
    TableInfo& table = bound.table;
    for (std::size_t i = 0; i < bound.asSelect->items.size(); ++i) {
        const BoundSelectItem& selected = bound.asSelect->items[i];
        if (!selected.column && !selected.aliased)
            throw EngineError(ErrorKind::ColumnAliasNeeded);
        const SelectedColumnType derived = selectedColumnType(*bound.asSelect, i, bound.bindings);
        if (!derived.type)
            throw EngineError(ErrorKind::Unimplemented);
        if (derived.type->isLong())
            throw EngineError(ErrorKind::IllegalLongUse);
        if (derived.type->isText() && derived.type->length == 0)
            throw EngineError(ErrorKind::ZeroLengthColumn);
        for (const auto& column : table.columns)
            if (column.name == selected.heading)
                throw EngineError(ErrorKind::DuplicateColumn);
        ColumnInfo column;
        column.name = selected.heading;
        column.physical = Catalog::physicalColumnName(table.columns, column.name);
        column.id = static_cast<int>(i + 1);
        column.type = *derived.type;
        if (derived.notNull)
            bound.notNullColumns.push_back(column.name);
        // A table's own column holds its stored form already; anything else is converted.
        bound.copiedAsStored.push_back(selected.column && selected.source &&
                                       selected.source->table &&
                                       bound.asSelect->setOperations.empty());
        table.columns.push_back(column);
    }
}

// A table has at least one column, so a constraint over none names a column that is not
// there; one that names no column at all lacks the column definition.
[[noreturn]] void refuseConstraintsWithoutColumns(const ConstraintDefinition& first) {
    if (!first.columns.empty()) {
        const Identifier& key = first.columns.front();
        throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + key.name + "\""}, key.position);
    }
    const auto named =
        first.condition ? checkConditionColumns(*first.condition) : std::vector<std::string>{};
    throw EngineError(ErrorKind::InvalidIdentifier,
                      {named.empty() ? std::string() : "\"" + named.front() + "\""},
                      first.position);
}

} // namespace

BoundCreateTable bindCreateTable(BindContext& context, const CreateTable& create) {
    BoundCreateTable bound;
    bound.syntax = &create;
    TableInfo& table = bound.table;
    table.owner = context.owner(create.table);
    table.name = create.table.name.name;
    if (table.owner != context.state.user && !context.catalog.userExists(table.owner))
        throw EngineError(ErrorKind::UserNotFound, {table.owner});
    if (context.catalog.objectNameUsed(table.owner, table.name))
        throw EngineError(ErrorKind::NameInUse);
    bound.tablespace = checkedTablespace(create.physical);
    if (create.asSelect) {
        bindAsSelect(context, bound);
        return bound;
    }
    if (create.columns.empty() && !create.constraints.empty())
        refuseConstraintsWithoutColumns(create.constraints.front());
    checkNewColumns({}, create.columns);
    for (const auto& definition : create.columns)
        table.columns.push_back(makeColumn(context, table.columns, definition,
                                           static_cast<int>(table.columns.size() + 1)));

    // The constraints in the order of the text, then added by kind: keys go in before the
    // references to them.
    std::vector<const ConstraintDefinition*> written;
    for (const auto& column : create.columns)
        for (const auto& definition : column.constraints)
            written.push_back(&definition);
    for (const auto& definition : create.constraints)
        written.push_back(&definition);
    ConstraintBinder constraints(context, table);
    for (const ConstraintDefinition* definition : written)
        constraints.reserveName(definition->name);
    for (Type type : {Type::NotNull, Type::Check, Type::PrimaryKey, Type::Unique, Type::ForeignKey})
        for (std::size_t i = 0; i < written.size(); ++i)
            if (written[i]->type == type)
                constraints.bind(*written[i], i);
    bound.constraints = constraints.take();
    return bound;
}

} // namespace dbupdate::embedded
