// The online type corrections of POWER, from NUMBER to FLOAT(48), as the upgrade sends them.
#include "TypeCorrections.h"

namespace dbupdate::schema {

namespace {

// Both tables the upgrade corrects lead their key with the unit.
constexpr const char* keyColumn = "UNIT_ID";

// The copy of `from` into `to` in chunks, whole or over one range of the key.
upgrade::ChunkedCopy chunkedCopy(const std::string& table, const std::string& to,
                                 const std::string& from) {
    const std::string chunk = " AND ROWNUM <= " + std::to_string(typeCorrectionChunkRows);
    const std::string left = " " + to + " IS NULL AND " + from + " IS NOT NULL";
    const std::string inRange = std::string(" WHERE ") + keyColumn + " BETWEEN ";
    const std::string update = "UPDATE " + table + " SET " + to + " = " + from;
    return {
        .rowsLeftSql = "SELECT COUNT(*) FROM " + table + " WHERE" + left,
        .chunkSql = update + " WHERE" + left + chunk,
        .anyLeftSql = "SELECT 1 FROM " + table + " WHERE" + left + " AND ROWNUM <= 1",
        .rangeRowsLeftSql = {"SELECT COUNT(*) FROM " + table + inRange, " AND" + left},
        .rangeChunkSql = {update + inRange, " AND" + left + chunk},
    };
}

} // namespace

upgrade::ColumnTypeCorrection powerTypeCorrection(const std::string& tableName,
                                                  std::string caption) {
    const std::string table = tableName;
    const std::string trigger = table + "$POWER";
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
        .keyColumnSql =
            "SELECT 1 FROM USER_IND_COLUMNS i, USER_TAB_COLUMNS c WHERE i.TABLE_NAME = '" + table +
            "' AND i.COLUMN_NAME = '" + keyColumn +
            "' AND i.COLUMN_POSITION = 1 AND c.TABLE_NAME = i.TABLE_NAME AND "
            "c.COLUMN_NAME = i.COLUMN_NAME AND c.DATA_TYPE = 'NUMBER'",
        .keyBoundsSql =
            std::string("SELECT MIN(") + keyColumn + "), MAX(" + keyColumn + ") FROM " + table,
        .copy = chunkedCopy(table, "POWER_", "POWER"),
        .retireColumnSql = "ALTER TABLE " + table + " SET UNUSED (POWER)",
        .renameTempSql = "ALTER TABLE " + table + " RENAME COLUMN POWER_ TO POWER",
        .dropSyncTriggerSql = "DROP TRIGGER " + trigger,
        .copyBack = chunkedCopy(table, "POWER", "POWER_"),
        .retireTempSql = "ALTER TABLE " + table + " SET UNUSED (POWER_)",
        .chunkRows = typeCorrectionChunkRows,
        .caption = std::move(caption),
    };
}

} // namespace dbupdate::schema
