// The one-row table that identifies the database and carries the target schema version.
#include "DatabaseIdentity.h"

#include "TargetVersion.h"

#include <string>

namespace dbupdate::schema {

upgrade::IdentityRecord databaseIdentity() {
    return {
        .tableName = "DATABASE_INFO",
        .createSql = "CREATE TABLE DATABASE_INFO(INSTANCE_ID NUMBER(38) NOT NULL,"
                     "BIAS_TIME_ZONE NUMBER(38) NOT NULL,VERSION NVARCHAR2(10) NOT NULL,"
                     "CREATE_DATE DATE NOT NULL) TABLESPACE USERS STORAGE (INITIAL 64K "
                     "MAXEXTENTS UNLIMITED) LOGGING",
        .createCaption = "Создание таблицы \"Database_Info\"",
        // The index on a constant lets the table hold at most one row.
        .oneRowIndexName = "DATABASE_INFO_ONE_ROW",
        .oneRowIndexSql = "CREATE UNIQUE INDEX DATABASE_INFO_ONE_ROW ON DATABASE_INFO('1')",
        .oneRowIndexCaption = "Уникальный индекс таблицы \"Database_Info\"",
        .selectSql = "SELECT * FROM DATABASE_INFO",
        .sessionTimeZoneSql = "SELECT SESSIONTIMEZONE FROM DUAL",
        .version = std::string(targetVersion),
        .insertSqlPrefix = "INSERT INTO DATABASE_INFO (INSTANCE_ID,BIAS_TIME_ZONE,VERSION,"
                           "CREATE_DATE) VALUES (",
        .insertCaption = "Заполнение таблицы \"Database_Info\"",
        .updateVersionSql =
            "UPDATE DATABASE_INFO SET VERSION = '" + std::string(targetVersion) + "'",
        .updateVersionCaption = "Версия " + std::string(targetVersion),
    };
}

} // namespace dbupdate::schema
