// Small builders that let a step list read like the upgrade's table of contents.
#include "StepBuilders.h"

#include "ReferenceValues.h"
#include "TableDefinitions.h"
#include "TypeCorrections.h"

namespace dbupdate::schema {

Steps sequence(std::initializer_list<Steps> parts) {
    Steps steps;
    for (const Steps& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

Steps tables(std::initializer_list<TableCaption> entries) {
    Steps steps;
    for (const TableCaption& entry : entries)
        steps.push_back(upgrade::TableProbe{entry.tableName, createTableSql(table(entry.tableName)),
                                            entry.captionName});
    return steps;
}

Steps column(std::string probeSql, std::string changeSql, std::string caption) {
    return {upgrade::ColumnProbe{std::move(probeSql), std::move(changeSql), std::move(caption)}};
}

Steps typeCorrection(const std::string& tableName, std::string caption) {
    return {powerTypeCorrection(tableName, std::move(caption))};
}

Steps columnLength(std::string probeSql, std::int32_t targetLength, std::string changeSql,
                   std::string caption) {
    // all_tab_columns lists the same table of every schema the user can see, in no fixed
    // order; only the connected schema's column may decide whether to widen it.
    return {upgrade::ColumnLength{std::move(probeSql) + " AND owner = USER", targetLength,
                                  std::move(changeSql), std::move(caption)}};
}

Steps checkTypes(std::initializer_list<std::int32_t> typeIds) {
    Steps steps;
    for (std::int32_t typeId : typeIds)
        steps.push_back(checkPossibility(typeId));
    return steps;
}

Steps createTypes(std::initializer_list<std::int32_t> typeIds) {
    Steps steps;
    for (std::int32_t typeId : typeIds)
        steps.push_back(createType(typeId));
    return steps;
}

Steps typeRenames(std::initializer_list<std::pair<std::int32_t, std::string>> renames) {
    Steps steps;
    for (const auto& [typeId, name] : renames) {
        const std::string id = std::to_string(typeId);
        // The names carry no quote, so they stand in the statements as written.
        steps.push_back(upgrade::UnlistedStatement{
            "UPDATE type_unit SET name = '" + name + "' WHERE type_id = " + id,
            "SELECT COUNT(*) FROM type_unit WHERE type_id = " + id +
                " AND (name IS NULL OR name <> '" + name + "')"});
    }
    return steps;
}

Steps step(upgrade::Step single) {
    return {std::move(single)};
}

} // namespace dbupdate::schema
