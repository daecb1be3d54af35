// The online type corrections of POWER, from NUMBER to FLOAT(48), as the upgrade sends them.
#include "TypeCorrections.h"

namespace dbupdate::schema {

upgrade::ColumnTypeCorrection powerTypeCorrection(const std::string& tableName,
                                                  std::string caption) {
    const std::string table = tableName;
    const std::string trigger = table + "$POWER";
    const std::string chunk = " AND ROWNUM <= " + std::to_string(typeCorrectionChunkRows);
    const std::string notCopied = " WHERE POWER_ IS NULL AND POWER IS NOT NULL";
    const std::string notCopiedBack = " WHERE POWER IS NULL AND POWER_ IS NOT NULL";
    return {
        .tableName = table,
        .columnName = "POWER",
        .tempColumnName = "POWER_",
        .wantedDataType = "FLOAT",
        .syncTriggerName = trigger,
        .addTempSql = "ALTER TABLE " + table + " ADD(POWER_ FLOAT(48))",
        .createSyncTriggerSql = "CREATE OR REPLACE TRIGGER " + trigger +
                                " BEFORE INSERT OR UPDATE OF POWER ON " + table +
                                " FOR EACH ROW BEGIN :NEW.POWER_ := :NEW.POWER; END;",
        .rowsLeftSql = "SELECT COUNT(*) FROM " + table + notCopied,
        .copyChunkSql = "UPDATE " + table + " SET POWER_ = POWER" + notCopied + chunk,
        .anyLeftSql = "SELECT 1 FROM " + table + notCopied + " AND ROWNUM <= 1",
        .retireColumnSql = "ALTER TABLE " + table + " SET UNUSED (POWER)",
        .renameTempSql = "ALTER TABLE " + table + " RENAME COLUMN POWER_ TO POWER",
        .dropSyncTriggerSql = "DROP TRIGGER " + trigger,
        .rowsBackLeftSql = "SELECT COUNT(*) FROM " + table + notCopiedBack,
        .copyBackChunkSql = "UPDATE " + table + " SET POWER = POWER_" + notCopiedBack + chunk,
        .anyBackLeftSql = "SELECT 1 FROM " + table + notCopiedBack + " AND ROWNUM <= 1",
        .retireTempSql = "ALTER TABLE " + table + " SET UNUSED (POWER_)",
        .chunkRows = typeCorrectionChunkRows,
        .caption = std::move(caption),
    };
}

} // namespace dbupdate::schema
