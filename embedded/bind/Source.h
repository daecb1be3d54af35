// The one table or view a statement reads, with its columns as SQL sees them.
#pragma once

#include "BindContext.h"
#include "ValueKind.h"
#include "embedded/parse/SyntaxTree.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

struct BoundQuery;

struct SourceColumn {
    std::string name;               // Oracle name
    std::string sql;                // SQLite column reference
    std::optional<ColumnType> type; // nullopt for expressions and some dictionary view columns
    bool numeric = false;
    std::optional<ValueKind> kind = std::nullopt; // an inline view's expression column
    // An inline view's column: the query it is select item `item` of, whose type it takes.
    const BoundQuery* query = nullptr;
    std::size_t item = 0;
    // A column of USING or of a NATURAL join: named only unqualified, as the joined column.
    enum class JoinedBy { None, Using, Natural };
    JoinedBy joinedBy = JoinedBy::None;
};

struct Source {
    std::string from;                       // SQLite text after FROM; empty for an inline view
    std::shared_ptr<const BoundQuery> view; // an inline view's query
    std::string sqlName;                    // the SQLite name given by qualifySource
    std::string name;                       // the Oracle table name, for qualified references
    std::optional<std::string> alias;       // when given, the only valid qualifier
    std::shared_ptr<const TableInfo> table; // nullptr for dictionary views and DUAL
    std::vector<SourceColumn> columns;
    // The columns that JOIN … USING and NATURAL JOIN join: one each, before the others in `*`.
    bool joinedColumns = false;

    const SourceColumn* find(const std::string& columnName) const;
    // True when `qualifier` names this source.
    bool answersTo(const std::string& qualifier) const;
};

struct ResolvedColumn {
    const SourceColumn* column = nullptr; // null when no source has it
    const Source* source = nullptr;
};

// [qualifier.]column over the tables of one query block; ORA-00918 when two could be meant.
ResolvedColumn resolveColumn(const std::vector<const Source*>& scope,
                             const std::vector<Identifier>& names);

// Gives a joined source its own SQLite name, so that its columns stay apart from the others'.
void qualifySource(Source& source, const std::string& sqlName);

// Resolves a table of the schema, then a dictionary view or DUAL. Throws ORA-00942.
Source resolveSource(BindContext& context, const TableReference& reference);

// A table of a schema only; ORA-00942 for views. For INSERT, UPDATE, DELETE and DDL.
std::shared_ptr<const TableInfo> resolveTable(BindContext& context, const ObjectName& name);

Source tableSource(std::shared_ptr<const TableInfo> table, std::optional<std::string> alias = {});

} // namespace dbupdate::embedded
