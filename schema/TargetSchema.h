// What a database holds once the whole upgrade has run, gathered from the table definitions,
// the reference values, the identity record and the statements of the step lists, in run order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::schema {

struct TargetColumn {
    std::string name;
    std::string type; // as the dictionary gives it back: "NUMBER(38)", "NVARCHAR2(20)", "DATE"
    // Only the type is known of a column the upgrade widens but never adds.
    bool typeOnly = false;
    bool nullable = true;
    std::optional<std::string> defaultText;
};

struct TargetKey {
    std::string name;
    bool primary = true; // else a foreign key
    std::vector<std::string> columns;
    std::string referencedTable; // of a foreign key
};

struct TargetTable {
    std::string name;
    // The upgrade creates it, so every column is known, in order; of the other tables it
    // knows only the columns it adds or widens.
    bool created = false;
    std::vector<TargetColumn> columns;
    std::vector<TargetKey> keys;
};

struct TargetIndex {
    std::string name;
    std::string table;
    bool unique = false;
    std::vector<std::string> parts; // column names or expressions, in order
};

struct TargetTrigger {
    std::string name;
    std::string table;
    std::string text; // after CREATE OR REPLACE TRIGGER, as the dictionary shows it
};

struct TargetDeviceType {
    std::int32_t id = 0;
    std::string name;
    std::int32_t possibility = 0;
    // The upgrade creates it when missing; a type it only checks may be absent.
    bool required = false;
};

struct TargetTaskType {
    std::int32_t id = 0;
    std::string name;
};

struct TargetSchema {
    std::vector<TargetTable> tables;
    std::vector<TargetIndex> indexes;
    std::vector<std::string> sequences;
    std::vector<TargetTrigger> triggers;
    std::string deviceTypeTable = "TYPE_UNIT";
    std::vector<TargetDeviceType> deviceTypes;
    std::string taskTypeTable = "TYPE_TASK";
    std::vector<TargetTaskType> taskTypes;
    std::string identityTable; // one row, carrying `version`
    std::string version;
};

// Built once from the step lists.
const TargetSchema& targetSchema();

} // namespace dbupdate::schema
