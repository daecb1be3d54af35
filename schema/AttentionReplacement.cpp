// The step that replaces an attention table of an older layout by the current one: its table,
// its backup name, its sequence and its numbering trigger.
#include "AttentionReplacement.h"

#include "TableDefinition.h"
#include "TableDefinitions.h"

namespace dbupdate::schema {

upgrade::AttentionTable attentionTableReplacement() {
    return {
        .tableName = "UNIT_ATTENTION",
        .currentProbeSql = "SELECT attention_id FROM unit_attention",
        // A "$" in the name keeps the backups apart from the system's own tables; with the
        // 14 date and time digits the name stays within 30 characters.
        .backupTablePrefix = "UNIT_ATTENTION$",
        .dropSql = "DROP TABLE UNIT_ATTENTION",
        .dropCaption = "Удаление таблицы \"Unit_Attention\"",
        .createSql = createTableSql(table("UNIT_ATTENTION")),
        .createCaption = "Создание таблицы \"Unit_Attention\"",
        .sequenceName = "SEQ_UNIT_ATTENTION",
        .createSequenceSql = "CREATE SEQUENCE SEQ_UNIT_ATTENTION",
        .createSequenceCaption = "Создание последовательности \"Seq_Unit_Attention\"",
        .triggerName = "TRIGGER_UNIT_ATTENTION",
        .createTriggerSql = "CREATE OR REPLACE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT ON "
                            "UNIT_ATTENTION FOR EACH ROW BEGIN SELECT "
                            "SEQ_UNIT_ATTENTION.NEXTVAL INTO :NEW.ATTENTION_ID FROM DUAL; END;",
        .createTriggerCaption = "Создание триггера \"Trigger_Unit_Attention\"",
    };
}

} // namespace dbupdate::schema
