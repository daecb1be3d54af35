// Binds the constraints of one CREATE TABLE or ALTER TABLE against the table, each seeing the
// ones bound before it as the executor will have added them.
#include "ConstraintBinder.h"

#include "ColumnList.h"
#include "Source.h"
#include "StoredTexts.h"
#include "embedded/error/EngineError.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

using Type = ConstraintDefinition::Type;

std::vector<std::string> columnNames(const TableInfo& table, const std::vector<Identifier>& names) {
    std::vector<std::string> columns;
    for (const ColumnInfo* column : bindColumnList(table, names))
        columns.push_back(column->name);
    return columns;
}

bool sameSet(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

bool compatible(const ColumnType& a, const ColumnType& b) {
    auto family = [](const ColumnType& type) {
        if (type.isNumeric())
            return 0;
        if (type.isText())
            return 1;
        return type.kind == ColumnType::Kind::Date ? 2 : 3;
    };
    return family(a) == family(b);
}

ColumnInfo& columnOf(TableInfo& table, const std::string& name) {
    return *std::find_if(table.columns.begin(), table.columns.end(),
                         [&](const ColumnInfo& column) { return column.name == name; });
}

bool isKey(char type) {
    return type == 'P' || type == 'U';
}

// Oracle allows neither session values, sequences nor subqueries in a check condition.
void collectColumns(const Expr& expr, std::vector<std::string>& columns) {
    if (expr.subquery)
        throw EngineError(ErrorKind::SubqueryNotAllowed, {}, expr.begin);
    switch (expr.kind) {
    case Expr::Kind::Pseudo:
        throw EngineError(ErrorKind::CheckSystemVariable, {}, expr.begin);
    case Expr::Kind::Sequence:
        throw EngineError(ErrorKind::SequenceNotAllowed, {}, expr.begin);
    case Expr::Kind::Subquery:
    case Expr::Kind::Exists:
        throw EngineError(ErrorKind::SubqueryNotAllowed, {}, expr.begin);
    case Expr::Kind::Column:
        if (std::find(columns.begin(), columns.end(), expr.names.back().name) == columns.end())
            columns.push_back(expr.names.back().name);
        break;
    default:
        break;
    }
    for (const auto& arg : expr.args)
        collectColumns(*arg, columns);
}

} // namespace

std::vector<std::string> checkConditionColumns(const Expr& condition) {
    std::vector<std::string> columns;
    collectColumns(condition, columns);
    return columns;
}

ConstraintBinder::ConstraintBinder(BindContext& context, TableInfo table)
    : context_(context), table_(std::move(table)), existingConstraints_(table_.constraints.size()) {
}

void ConstraintBinder::reserveName(const std::optional<Identifier>& written) {
    if (!written)
        return;
    if (context_.catalog.keyNamesUsed(table_.owner, written->name).constraint ||
        std::find(writtenNames_.begin(), writtenNames_.end(), written->name) != writtenNames_.end())
        throw EngineError(ErrorKind::ConstraintNameInUse, {}, written->position);
    writtenNames_.push_back(written->name);
}

void ConstraintBinder::bind(const ConstraintDefinition& definition, std::size_t textOrder) {
    BoundConstraint bound;
    bound.definition = &definition;
    bound.textOrder = textOrder;
    if (definition.name)
        bound.writtenName = definition.name->name;
    bound.columns = columnNames(table_, definition.columns);
    switch (definition.type) {
    case Type::NotNull: {
        bound.type = 'C';
        bound.notNull = true;
        ColumnInfo& column = columnOf(table_, bound.columns[0]);
        if (column.notNull)
            throw EngineError(ErrorKind::AlreadyNotNull);
        column.notNull = definition.enabled;
        break;
    }
    case Type::PrimaryKey:
    case Type::Unique:
        bound.type = definition.type == Type::PrimaryKey ? 'P' : 'U';
        bindKey(bound);
        break;
    case Type::ForeignKey:
        bound.type = 'R';
        bindForeignKey(bound);
        break;
    case Type::Check:
        bound.type = 'C';
        bindCheck(bound);
        break;
    }
    // Later constraints of the statement see this one as if it were added already.
    ConstraintInfo added;
    added.owner = table_.owner;
    added.name = bound.writtenName.value_or("");
    added.type = bound.type;
    added.table = table_.name;
    added.columns = bound.columns;
    added.referencedColumns = bound.referencedColumns;
    added.referencedOwner = bound.parentOwner;
    added.referencedConstraint = bound.parentKeyName;
    added.referencedTable = bound.parentTable;
    table_.constraints.push_back(std::move(added));
    bound_.push_back(std::move(bound));
}

void ConstraintBinder::bindKey(BoundConstraint& key) {
    for (const auto& column : key.columns)
        if (table_.column(column)->type.isLong())
            throw EngineError(ErrorKind::LongKeyColumn);
    for (const auto& existing : table_.constraints) {
        if (key.type == 'P' && existing.type == 'P')
            throw EngineError(ErrorKind::SecondPrimaryKey);
        if (isKey(existing.type) && sameSet(existing.columns, key.columns))
            throw EngineError(ErrorKind::KeyExists);
    }
    checkKeyIndexName(key);
    if (key.type == 'P' && key.definition->enabled)
        for (const auto& column : key.columns)
            columnOf(table_, column).notNull = true;
}

void ConstraintBinder::checkKeyIndexName(const BoundConstraint& key) {
    auto leadsWithKey = [&](const std::vector<std::string>& columns) {
        if (columns.size() < key.columns.size())
            return false;
        return sameSet(
            {columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(key.columns.size())},
            key.columns);
    };
    for (const auto& index : table_.indexes) {
        std::vector<std::string> columns;
        for (const auto& column : index.columns)
            columns.push_back(column.column.value_or(""));
        if (leadsWithKey(columns))
            return;
    }
    for (const auto& columns : pendingIndexes_)
        if (leadsWithKey(columns))
            return;
    // A system name never collides: the executor skips the names of indexes too.
    if (key.writtenName && context_.catalog.keyNamesUsed(table_.owner, *key.writtenName).index)
        throw EngineError(ErrorKind::NameInUse);
    pendingIndexes_.push_back(key.columns);
}

void ConstraintBinder::bindForeignKey(BoundConstraint& key) {
    const ConstraintDefinition& definition = *key.definition;
    const ObjectName& parentName = definition.referencedTable;
    const bool itself =
        context_.owner(parentName) == table_.owner && parentName.name.name == table_.name;
    std::shared_ptr<const TableInfo> other;
    if (!itself)
        other = resolveTable(context_, parentName);
    const TableInfo& parent = itself ? table_ : *other;
    std::vector<std::string> referenced;
    if (definition.referencedColumns.empty()) {
        const ConstraintInfo* primaryKey = parent.primaryKey();
        if (!primaryKey)
            throw EngineError(ErrorKind::NoPrimaryKeyToReference);
        referenced = primaryKey->columns;
    } else {
        referenced = columnNames(parent, definition.referencedColumns);
    }
    if (referenced.size() != key.columns.size())
        throw EngineError(ErrorKind::ReferenceColumnCount);
    std::optional<std::size_t> parentKey;
    for (std::size_t i = 0; i < parent.constraints.size(); ++i)
        if (isKey(parent.constraints[i].type) && sameSet(parent.constraints[i].columns, referenced))
            parentKey = i;
    if (!parentKey)
        throw EngineError(ErrorKind::NoMatchingKey);
    for (std::size_t i = 0; i < key.columns.size(); ++i)
        if (!compatible(table_.column(key.columns[i])->type, parent.column(referenced[i])->type))
            throw EngineError(ErrorKind::IncompatibleKeyType);
    key.parentOwner = parent.owner;
    key.parentTable = parent.name;
    key.referencedColumns = referenced;
    if (itself && *parentKey >= existingConstraints_)
        key.parentKeyInStatement = *parentKey - existingConstraints_;
    else
        key.parentKeyName = parent.constraints[*parentKey].name;
    for (std::size_t i = 0; i < table_.constraints.size(); ++i) {
        const ConstraintInfo& existing = table_.constraints[i];
        if (existing.type != 'R' || existing.columns != key.columns ||
            existing.referencedOwner != key.parentOwner)
            continue;
        const bool sameParent =
            i < existingConstraints_
                ? existing.referencedConstraint == key.parentKeyName && !key.parentKeyInStatement
                : bound_[i - existingConstraints_].parentKeyInStatement ==
                          key.parentKeyInStatement &&
                      bound_[i - existingConstraints_].parentKeyName == key.parentKeyName;
        if (sameParent)
            throw EngineError(ErrorKind::DuplicateForeignKey);
    }
}

void ConstraintBinder::bindCheck(BoundConstraint& check) {
    const ConstraintDefinition& definition = *check.definition;
    check.searchCondition = definition.conditionText;
    const std::vector<std::string> referenced = checkConditionColumns(*definition.condition);
    for (const auto& name : referenced)
        if (!table_.column(name))
            throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + name + "\""});
    // Written on a column, it may name that column only.
    if (!check.columns.empty() &&
        std::any_of(referenced.begin(), referenced.end(),
                    [&](const std::string& name) { return name != check.columns[0]; }))
        throw EngineError(ErrorKind::CheckOtherColumns);
    if (check.columns.empty())
        check.columns = referenced;
    // The executor writes it over the rows present and over each new row.
    check.check = bindCheckCondition(context_, std::make_shared<const TableInfo>(table_),
                                     *definition.condition);
}

} // namespace dbupdate::embedded
