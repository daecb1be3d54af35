// The one statement form that creates a table from its record.
#include "TableDefinition.h"

namespace dbupdate::schema {

namespace {

// Joins without quoting or blanks: {"A","B"} gives "A,B". The comma depends on the text so far
// being non-empty, so names must not be empty.
std::string commaList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty())
            list += ',';
        list += name;
    }
    return list;
}

// The std::visit in createTableSql picks between the two overloads by the constraint's type;
// another kind of constraint needs its own.
std::string constraintSql(const ForeignKey& key) {
    return "CONSTRAINT " + key.name + " FOREIGN KEY (" + commaList(key.columns) + ") REFERENCES " +
           key.referencedTable + "(" + commaList(key.referencedColumns) + ")";
}

std::string constraintSql(const PrimaryKey& key) {
    return "CONSTRAINT " + key.name + " PRIMARY KEY (" + commaList(key.columns) + ")";
}

} // namespace

// Columns come before constraints in one list, e.g. "CREATE TABLE T(A DATE,CONSTRAINT PK_T PRIMARY
// KEY (A))" and then the storage clause.
std::string createTableSql(const TableDefinition& table) {
    std::vector<std::string> definitions;
    for (const ColumnDefinition& column : table.columns)
        definitions.push_back(column.name + " " + column.type);
    for (const Constraint& constraint : table.constraints)
        definitions.push_back(
            std::visit([](const auto& key) { return constraintSql(key); }, constraint));
    return "CREATE TABLE " + table.name + "(" + commaList(definitions) + ")" +
           " TABLESPACE USERS STORAGE (INITIAL 64K MAXEXTENTS UNLIMITED) LOGGING";
}

} // namespace dbupdate::schema
