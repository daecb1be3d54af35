// Small builders that let a step list read like the upgrade's table of contents.
#pragma once

#include "upgrade/Step.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::schema {

using Steps = std::vector<upgrade::Step>;

struct TableCaption {
    std::string tableName;   // upper case
    std::string captionName; // mixed case, shown in "Создание таблицы \"...\""
};

// The steps of each part, one after another.
Steps sequence(std::initializer_list<Steps> parts);

// Table probes, each with the CREATE TABLE of its definition.
Steps tables(std::initializer_list<TableCaption> entries);

Steps column(std::string probeSql, std::string changeSql, std::string caption);

// `statements` are the six of a type correction, in order; the last one is listed.
// The online correction of the table's POWER to FLOAT(48).
Steps typeCorrection(const std::string& tableName, std::string caption);

// The probe is the dictionary query for the column's CHAR_LENGTH.
Steps columnLength(std::string probeSql, std::int32_t targetLength, std::string changeSql,
                   std::string caption);

Steps checkTypes(std::initializer_list<std::int32_t> typeIds);
Steps createTypes(std::initializer_list<std::int32_t> typeIds);

// Unlisted renames of device types, each sent only when the stored name differs from the
// new one; an error in one ends the run.
Steps typeRenames(std::initializer_list<std::pair<std::int32_t, std::string>> renames);

Steps step(upgrade::Step single);

} // namespace dbupdate::schema
