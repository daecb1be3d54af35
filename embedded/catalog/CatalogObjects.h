// The Oracle objects of the catalogue as the engine holds them in memory.
#pragma once

#include "embedded/functions/SequenceInfo.h"
#include "embedded/types/ColumnType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

// Oracle's limit for a table, a view and a select list.
constexpr std::size_t maxColumns = 1000;

struct ColumnInfo {
    std::string name;
    std::string physical; // the SQLite column
    int id = 0;           // COLUMN_ID, 1..n without gaps
    ColumnType type;
    std::optional<std::string> defaultText; // DATA_DEFAULT as written
    bool notNull = false;                   // a NOT NULL check or membership in the primary key
};

struct ConstraintInfo {
    std::string owner;
    std::string name;
    char type = 'P'; // P primary, U unique, R foreign, C check (NOT NULL or a condition)
    std::string table;
    std::vector<std::string> columns;           // key order
    std::vector<std::string> referencedColumns; // R: the parent column of each column
    std::string referencedOwner;                // R
    std::string referencedConstraint;           // R: the parent's P or U constraint
    std::string referencedTable;                // R
    std::string indexName;                      // P, U: the index that enforces it
    bool indexCreated = false;                  // P, U: the index goes with the constraint
    std::string enforcer;                       // P, U: the SQLite unique index checking it
    std::string searchCondition;                // C
    bool generatedName = false;
    std::string deleteRule = "NO ACTION"; // R: NO ACTION, CASCADE or SET NULL
    bool enabled = true;                  // STATUS: enforced on every change
    bool validated = true;                // VALIDATED: the rows present were checked

    // A NOT NULL constraint, as opposed to a CHECK condition.
    bool isNotNull() const {
        return type == 'C' && columns.size() == 1 &&
               searchCondition == "\"" + columns[0] + "\" IS NOT NULL";
    }
};

struct IndexColumn {
    std::optional<std::string> column; // nullopt for an expression
    std::string expression;
    bool descending = false;
};

struct IndexInfo {
    std::string owner;
    std::string name;
    std::string tableOwner;
    std::string table;
    bool unique = false;
    std::vector<IndexColumn> columns;
    std::string physical; // the SQLite index
    bool generatedName = false;
    bool functionBased() const {
        for (const auto& column : columns)
            if (!column.column)
                return true;
        return false;
    }
};

struct TriggerInfo {
    std::string owner;
    std::string name;
    std::string tableOwner;
    std::string table;
    std::string sequenceOwner; // the sequence the body first draws from, if any
    std::string sequenceName;
    std::string column; // the column the body first assigns, if any
    bool valid = true;
    std::string description; // the header from the trigger name to FOR EACH ROW, as written
    std::string body;        // BEGIN … END; as written
    std::string event;       // TRIGGERING_EVENT: INSERT, UPDATE or INSERT OR UPDATE
};

struct ViewColumn {
    std::string name;         // as the view names it
    std::string queryHeading; // the heading its query gives it, by which it is found again
    // What the dictionary lists: the type of what the query selects, or for a text or raw
    // expression, whose length the engine does not work out, its datatype name alone.
    std::optional<ColumnType> type;
    std::string expressionType;
    bool nullable = true;
};

struct ViewInfo {
    std::string owner;
    std::string name;
    std::string text; // the query as written
    std::vector<ViewColumn> columns;
    bool valid = true;
    bool readOnly = false; // WITH READ ONLY: no change goes through it
    // The name of the constraint of WITH CHECK OPTION (type V), which a change's new rows must
    // meet, or of WITH READ ONLY (type O); empty when the view has neither.
    std::string optionConstraint;
    bool optionConstraintGenerated = false; // a SYS_C name

    char optionConstraintType() const { return readOnly ? 'O' : 'V'; }
    bool checkOption() const { return !readOnly && !optionConstraint.empty(); }
};

struct TableInfo {
    std::string owner;
    std::string name;
    std::string physical;            // the SQLite table
    bool segmentCreated = false;     // a row has been stored since it was created
    std::vector<ColumnInfo> columns; // COLUMN_ID order
    std::vector<ConstraintInfo> constraints;
    std::vector<IndexInfo> indexes;
    std::vector<TriggerInfo> triggers;

    const ColumnInfo* column(const std::string& columnName) const {
        for (const auto& column : columns)
            if (column.name == columnName)
                return &column;
        return nullptr;
    }
    const ConstraintInfo* primaryKey() const {
        for (const auto& constraint : constraints)
            if (constraint.type == 'P')
                return &constraint;
        return nullptr;
    }
    // "OWNER"."TABLE"."COLUMN", as ORA-01400 and ORA-12899 name a column.
    std::string quotedColumn(const std::string& columnName) const {
        return "\"" + owner + "\".\"" + name + "\".\"" + columnName + "\"";
    }
};

} // namespace dbupdate::embedded
