// Composite unique keys with some NULL columns, compared on the others as Oracle does.
#include "PartlyNullKeys.h"

#include "embedded/storage/SqlText.h"

namespace dbupdate::embedded {

namespace {

std::string companionName(const std::string& physicalIndex) {
    return physicalIndex + ":partly-null";
}

bool hasCompanion(ExecutionContext& context, const std::string& physicalIndex) {
    return context.db
        .query("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1",
               companionName(physicalIndex))
        .step();
}

} // namespace

void addPartlyNullIndex(ExecutionContext& context, const std::string& physicalTable,
                        const std::string& physicalIndex, const std::vector<std::string>& keys,
                        const std::string& reportName) {
    if (keys.size() < 2)
        return;
    std::string values, anyNull, allNull;
    for (const auto& key : keys) {
        appendItem(values, "ifnull(" + key + ", '')");
        appendItem(anyNull, key + " IS NULL", " OR ");
        appendItem(allNull, key + " IS NULL", " AND ");
    }
    const std::string companion = companionName(physicalIndex);
    context.db.exec("CREATE UNIQUE INDEX " + quoteSqlName(companion) + " ON " +
                    quoteSqlName(physicalTable) + "(" + values + ") WHERE (" + anyNull +
                    ") AND NOT (" + allNull + ")");
    context.catalog.addUniqueKey(companion, reportName);
}

void renamePartlyNullIndex(ExecutionContext& context, const std::string& physicalIndex,
                           const std::string& reportName) {
    if (hasCompanion(context, physicalIndex))
        context.catalog.addUniqueKey(companionName(physicalIndex), reportName);
}

void dropPartlyNullIndex(ExecutionContext& context, const std::string& physicalIndex) {
    const std::string companion = companionName(physicalIndex);
    context.db.exec("DROP INDEX IF EXISTS " + quoteSqlName(companion));
    context.catalog.removeUniqueKey(companion);
}

} // namespace dbupdate::embedded
