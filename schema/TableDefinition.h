// The record format of a created table, and the one statement form that creates it.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace dbupdate::schema {

struct ColumnDefinition {
    std::string name;
    std::string type; // Oracle type as written, with " DEFAULT 0" / " NOT NULL" where given
};

struct ForeignKey {
    std::string name;
    std::vector<std::string> columns;
    std::string referencedTable;
    std::vector<std::string> referencedColumns;
};

struct PrimaryKey {
    std::string name;
    std::vector<std::string> columns;
};

using Constraint = std::variant<ForeignKey, PrimaryKey>;

struct TableDefinition {
    std::string name; // upper case, as the dictionary holds it
    std::vector<ColumnDefinition> columns;
    std::vector<Constraint> constraints; // in their order within the statement
};

// "CREATE TABLE NAME(columns,constraints) TABLESPACE USERS STORAGE (...) LOGGING".
std::string createTableSql(const TableDefinition& table);

} // namespace dbupdate::schema
