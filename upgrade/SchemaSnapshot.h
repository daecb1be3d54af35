// The connected schema as its dictionary shows it, read with a fixed number of SELECT
// statements: what a plan copies and what a check compares.
#pragma once

#include "Connection.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dbupdate::upgrade {

// One row of a dictionary view or table, by upper-case column name; nullopt is NULL.
using Record = std::map<std::string, std::optional<std::string>>;

std::optional<std::string> value(const Record& record, const std::string& name);
// The field as text, NULL as "".
std::string text(const Record& record, const std::string& name);

// A user_tab_columns row's type as DDL ("NUMBER(38)", "NVARCHAR2(20)", "VARCHAR2(10 BYTE)"),
// or nullopt for a type the embedded engine does not hold.
std::optional<std::string> declaredType(const Record& column);

struct SchemaSnapshot {
    // The most statements read() sends, whatever the schema holds.
    static constexpr int maxQueries = 13;

    // Sends SELECT statements only.
    static SchemaSnapshot read(Connection& database);

    std::string user;
    std::vector<std::string> tables; // by name
    // The rows of each table: the count read for the tables in `rows`, else the dictionary's
    // NUM_ROWS (on Oracle the statistics last gathered; nullopt when never gathered).
    std::map<std::string, std::optional<std::int64_t>> tableRows;
    std::map<std::string, std::vector<Record>> columns;          // by table, in COLUMN_ID order
    std::vector<Record> constraints;                             // user_constraints
    std::vector<Record> constraintColumns;                       // by constraint, then position
    std::vector<Record> indexColumns;                            // user_ind_columns
    std::vector<Record> indexExpressions;                        // user_ind_expressions
    std::vector<Record> indexes;                                 // user_indexes
    std::vector<Record> sequences;                               // user_sequences
    std::vector<Record> triggers;                                // user_triggers, with STATUS
    std::vector<Record> views;                                   // VIEW_NAME, TEXT, STATUS
    std::map<std::string, std::vector<std::string>> viewColumns; // names, by view
    // Every row of the tables the upgrade reads or changes: TYPE_UNIT, TYPE_TASK,
    // DATABASE_INFO (those that exist), or for one that is a view the tables it reads, its
    // fields in the order of `columns`.
    std::map<std::string, std::vector<Row>> rows;
};

} // namespace dbupdate::upgrade
