// Runs CREATE TABLE: the SQLite table, its catalogue rows and its constraints, or a copy (AS
// SELECT).
#include "CheckConstraints.h"
#include "Constraints.h"
#include "Executors.h"
#include "SelectPlan.h"
#include "TableColumns.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

using Type = ConstraintDefinition::Type;

constexpr std::int64_t defaultInitialExtent = 65536;
constexpr std::int64_t unlimitedExtents = 2147483645;

struct NamedConstraint {
    const ConstraintDefinition* definition;
    std::string name;
    bool generated;
};

std::string checkedTablespace(const PhysicalAttributes& physical) {
    if (!physical.tablespace)
        return "USERS";
    const std::string& name = physical.tablespace->name;
    if (name != "USERS" && name != "SYSTEM")
        throw EngineError(ErrorKind::TablespaceNotFound, {name}, physical.tablespace->position);
    return name;
}

void createPhysicalTable(ExecutionContext& context, const TableInfo& table) {
    std::string columns;
    for (const auto& column : table.columns)
        appendItem(columns, physicalDeclaration(column));
    context.db.exec("CREATE TABLE " + quoteSqlName(table.physical) + "(" + columns + ")");
}

void registerTable(ExecutionContext& context, const TableInfo& table,
                   const PhysicalAttributes& physical) {
    context.catalog.addTable(
        table, checkedTablespace(physical), physical.initialExtent.value_or(defaultInitialExtent),
        physical.maxExtents.value_or(unlimitedExtents), physical.logging.value_or(true));
}

// CREATE TABLE new AS SELECT: the selected columns with their types and NOT NULL, no keys.
void createAsSelect(ExecutionContext& context, TableInfo& table, const CreateTable& create) {
    std::vector<Binding> bindings;
    SelectPlan plan = planSelect(context, *create.asSelect, bindings, false);
    std::vector<std::string> notNull;
    for (std::size_t i = 0; i < plan.query.items.size(); ++i) {
        const BoundSelectItem& selected = plan.query.items[i];
        if (!selected.column || !selected.column->type)
            throw EngineError(selected.column ? ErrorKind::Unimplemented
                                              : ErrorKind::ColumnAliasNeeded);
        if (selected.column->type->isLong())
            throw EngineError(ErrorKind::IllegalLongUse);
        for (const auto& column : table.columns)
            if (column.name == selected.heading)
                throw EngineError(ErrorKind::DuplicateColumn);
        ColumnInfo column;
        column.name = selected.heading;
        column.physical = Catalog::physicalColumnName(table.columns, column.name);
        column.id = static_cast<int>(i + 1);
        column.type = *selected.column->type;
        if (selected.source->table &&
            selected.source->table->column(selected.column->name)->notNull)
            notNull.push_back(column.name);
        table.columns.push_back(column);
    }
    createPhysicalTable(context, table);
    registerTable(context, table, create.physical);
    std::string columns;
    for (const auto& column : table.columns)
        appendItem(columns, quoteSqlName(column.physical));
    auto& copy = context.db.prepare("INSERT INTO " + quoteSqlName(table.physical) + "(" + columns +
                                    ") " + plan.sql);
    StatementReset reset(copy);
    bindAll(copy, bindings);
    copy.run();
    if (context.db.changes() > 0)
        context.catalog.markSegmentCreated(table.owner, table.name);
    for (const auto& name : notNull) {
        ConstraintInfo check;
        check.owner = table.owner;
        check.name = context.catalog.nextSystemName(table.owner);
        check.type = 'C';
        check.table = table.name;
        check.columns = {name};
        check.searchCondition = notNullCondition(name);
        check.generatedName = true;
        context.catalog.addConstraint(check);
    }
}

} // namespace

void runCreateTable(ExecutionContext& context, const CreateTable& create) {
    TableInfo table;
    table.owner = context.owner(create.table);
    table.name = create.table.name.name;
    if (table.owner != context.state.user && !context.catalog.userExists(table.owner))
        throw EngineError(ErrorKind::UserNotFound, {table.owner});
    if (context.catalog.objectNameUsed(table.owner, table.name))
        throw EngineError(ErrorKind::NameInUse);
    checkedTablespace(create.physical);
    table.physical = context.catalog.uniquePhysicalName(table.owner + "." + table.name);
    if (create.asSelect) {
        createAsSelect(context, table, create);
        return;
    }

    // A table has at least one column, so a constraint over none names a column that is not
    // there; one that names no column at all lacks the column definition.
    if (create.columns.empty() && !create.constraints.empty()) {
        const ConstraintDefinition& first = create.constraints.front();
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
    checkNewColumns({}, create.columns);
    for (const auto& definition : create.columns)
        table.columns.push_back(makeColumn(context, table.columns, definition,
                                           static_cast<int>(table.columns.size() + 1)));
    registerTable(context, table, create.physical);
    // The table, its key indexes and its guards reach SQLite together at the end; until then
    // the new table has no rows for its constraints to check.
    HeldSchemaChanges held(context.db);
    createPhysicalTable(context, table);

    // System names follow the order of the text; keys go in before the references to them.
    std::vector<NamedConstraint> constraints;
    std::vector<std::string> names;
    // A generated name never takes one the text gives a later constraint.
    std::vector<std::string> reserved;
    for (const auto& column : create.columns)
        for (const auto& definition : column.constraints)
            if (definition.name)
                reserved.push_back(definition.name->name);
    for (const auto& definition : create.constraints)
        if (definition.name)
            reserved.push_back(definition.name->name);
    auto name = [&](const ConstraintDefinition& definition) {
        NamedConstraint named{&definition,
                              definition.name
                                  ? constraintName(context, table.owner, definition.name, names)
                                  : context.catalog.nextSystemName(table.owner, reserved),
                              !definition.name};
        reserved.push_back(named.name);
        names.push_back(named.name);
        constraints.push_back(named);
    };
    for (const auto& column : create.columns)
        for (const auto& definition : column.constraints)
            name(definition);
    for (const auto& definition : create.constraints)
        name(definition);
    for (Type type :
         {Type::NotNull, Type::Check, Type::PrimaryKey, Type::Unique, Type::ForeignKey}) {
        for (const auto& named : constraints) {
            if (named.definition->type != type)
                continue;
            // A condition is tried on the SQLite table, which must be there for it.
            if (type == Type::Check)
                held.release();
            auto current = context.catalog.findTable(table.owner, table.name);
            addConstraint(context, *current, *named.definition, named.name, named.generated,
                          ExistingRows::None);
        }
    }
    held.release();
}

} // namespace dbupdate::embedded
