// The kinds of step an upgrade is written in: plain records that the schema fills with
// its texts and values, and that Upgrade executes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dbupdate::upgrade {

// Creates a table when the connected schema lacks it.
struct TableProbe {
    std::string tableName;   // upper case, as the dictionary holds it
    std::string createSql;   // the CREATE TABLE statement
    std::string captionName; // mixed-case name shown in the caption
};

// Adds a column (or columns) when selecting it fails.
struct ColumnProbe {
    std::string probeSql;
    std::string changeSql;
    std::string caption;
};

// A statement over one range of a key: `before`, the lowest key, " AND ", the highest key,
// then `after`.
struct KeyRangeStatement {
    std::string before;
    std::string after;

    std::string text(std::int64_t lowest, std::int64_t highest) const {
        return before + std::to_string(lowest) + " AND " + std::to_string(highest) + after;
    }
};

// Values copied from one column to another in committed chunks: the rows still to copy are
// counted, then copied chunk by chunk until the probe finds none. Where the table's key allows
// (see ColumnTypeCorrection), the chunks go range by range of the key, each range counted
// first, so a chunk reads its own rows instead of every row copied before it.
struct ChunkedCopy {
    std::string rowsLeftSql;
    std::string chunkSql;
    std::string anyLeftSql;
    KeyRangeStatement rangeRowsLeftSql;
    KeyRangeStatement rangeChunkSql;
};

// Moves a column to another type online, while other sessions write: a temporary column kept
// in step by a trigger, filled in committed chunks, then put in the old column's place. Every
// state between its statements is told apart by the probes, so a stopped run goes on.
struct ColumnTypeCorrection {
    std::string tableName;  // upper case
    std::string columnName; // upper case
    std::string tempColumnName;
    std::string wantedDataType; // DATA_TYPE that needs no correction, e.g. "FLOAT"
    std::string syncTriggerName;
    std::string addTempSql;
    std::string createSyncTriggerSql; // sent with parameter checking off
    // A row when an index leads with the key column, of type NUMBER; then the copies go by
    // ranges of that key, from the lowest key to the highest that keyBoundsSql reads.
    std::string keyColumnSql;
    std::string keyBoundsSql;
    ChunkedCopy copy; // into the temporary column
    // The switch: the old column goes while the trigger still names it (writes then fail
    // loudly instead of going to a column about to vanish), the temporary column takes its
    // name, and the trigger goes, listed.
    std::string retireColumnSql;
    std::string renameTempSql;
    std::string dropSyncTriggerSql;
    // A run of an older version may have left the new column beside the temporary one: the
    // values still missing are copied back, then the temporary column goes.
    ChunkedCopy copyBack;
    std::string retireTempSql;
    std::int64_t chunkRows;
    std::string caption;
};

// Widens a text column when the dictionary shows another length.
struct ColumnLength {
    std::string probeSql;
    std::int32_t targetLength;
    std::string changeSql;
    std::string caption;
};

// Brings a primary key to the wanted number of columns.
struct KeyChange {
    std::string constraintName;
    std::int32_t wantedColumnCount;
    std::string dropConstraintSql;
    std::string dropIndexSql;
    std::string addConstraintSql;
    std::string caption;
};

// Makes an existing device type carry its capability mask.
struct CheckPossibility {
    std::int32_t typeId;
    std::int32_t possibility;
    std::string typeName;
};

// Adds a device type that is missing.
struct CreateType {
    std::int32_t typeId;
    std::int32_t possibility;
    std::string typeName;
};

// Brings every task type of the table to its built-in name (access levels stay).
struct TaskTypeSync {
    std::span<const std::int32_t> typeIds;
    std::span<const std::int32_t> accessLevels;
    std::span<const std::string_view> names;
};

// Renames a row when its stored value, upper-cased with Unicode rules, equals a given text.
struct ConditionalRename {
    std::string probeSql;
    std::string fieldName;
    std::string expectedUpperCase;
    std::string changeSql;
    std::string caption;
};

// A statement run without a line: an error in it ends the run.
struct UnlistedStatement {
    std::string sql;
    // When given, a SELECT COUNT(*) of the rows `sql` would change: at 0 it is not sent, so
    // that a run over an upgraded database writes nothing.
    std::string changedRowsProbeSql = {};
};

// The one-row table that identifies the database and carries its schema version.
struct IdentityRecord {
    std::string tableName; // upper case
    std::string createSql;
    std::string createCaption;
    std::string oneRowIndexName;
    std::string oneRowIndexSql;
    std::string oneRowIndexCaption;
    std::string selectSql;
    std::string sessionTimeZoneSql;
    std::string version;
    std::string
        insertSqlPrefix; // followed by "instance,offset,'version',(SELECT SYSDATE FROM DUAL))"
    std::string insertCaption;
    std::string updateVersionSql;
    std::string updateVersionCaption;
};

// A table of an older layout is recreated with its sequence and numbering trigger.
struct AttentionTable {
    std::string tableName;       // upper case
    std::string currentProbeSql; // succeeds only on the current layout
    std::string
        backupTablePrefix; // + UTC date and time digits: where rows of an older layout are kept
    std::string dropSql;
    std::string dropCaption;
    std::string createSql;
    std::string createCaption;
    std::string sequenceName;
    std::string createSequenceSql;
    std::string createSequenceCaption;
    std::string triggerName;
    std::string createTriggerSql; // sent with parameter checking off
    std::string createTriggerCaption;
};

using Step = std::variant<TableProbe, ColumnProbe, ColumnTypeCorrection, ColumnLength, KeyChange,
                          CheckPossibility, CreateType, TaskTypeSync, ConditionalRename,
                          UnlistedStatement, IdentityRecord, AttentionTable>;

} // namespace dbupdate::upgrade
