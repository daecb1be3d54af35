// The one-row table that identifies the database and carries its schema version 7.10.
#include "DatabaseIdentity.h"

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
        .version = "7.10",
        .insertSqlPrefix = "INSERT INTO DATABASE_INFO (INSTANCE_ID,BIAS_TIME_ZONE,VERSION,"
                           "CREATE_DATE) VALUES (",
        .insertCaption = "Заполнение таблицы \"Database_Info\"",
        .updateVersionSql = "UPDATE DATABASE_INFO SET VERSION = '7.10'",
        .updateVersionCaption = "Версия 7.10",
    };
}

} // namespace dbupdate::schema
