// The step groups that follow the main sequence, one per schema version, always all of them
// and in this order. A group does not look at the stored version: each step probes for itself.
#include "StepBuilders.h"
#include "UpgradePlan.h"

namespace dbupdate::schema {

namespace {

// The parts join into nine steps in the order written. Each ALTER here is also read by parseAlter
// when the target schema is built, so it must stay an "ALTER TABLE name ADD ..." text. Both "ADD
// (DATE_SEANCE DATE)" and "ADD LOGIN NVARCHAR2(50)" are accepted, and the probe has to name the
// same column as the ALTER.
Steps version_7_2() {
    return sequence({
        // 1
        createTypes({996, 997}),
        // 2
        column("SELECT date_seance FROM unit", "ALTER TABLE UNIT ADD (DATE_SEANCE DATE)",
               "Добавление поля \"date_seance\" в таблицу \"Unit\""),
        // 3
        column("SELECT password_h FROM password",
               "ALTER TABLE PASSWORD ADD PASSWORD_H NVARCHAR2(16)",
               "Добавление поля \"password_h\" в таблицу \"Password\""),
        // 4
        column("SELECT login FROM task", "ALTER TABLE TASK ADD LOGIN NVARCHAR2(50)",
               "Добавление поля \"login\" в таблицу \"Task\""),
        // 5
        tables({{"RMS_TASK_LOG", "Rms_Task_Log"}, {"TAMPER", "Tamper"}}),
        // 6
        column("SELECT computer FROM schedule", "ALTER TABLE SCHEDULE ADD COMPUTER NVARCHAR2(50)",
               "Добавление поля \"computer\" в таблицу \"Schedule\""),
        // 7
        tables({{"ACCOUNT_INFO", "Account_info"}}),
    });
}

// In each key change wantedColumnCount must equal the number of columns in addConstraintSql, four
// in both, so the two are edited together. Oracle can keep an index after its constraint is
// dropped, and the leftover would hold the name the new key needs; hence a separate DROP INDEX.
// The target schema takes the new key from addConstraintSql alone.
Steps version_7_3() {
    return sequence({
        // 1
        column("SELECT id_dlms FROM holiday", "ALTER TABLE HOLIDAY ADD ID_DLMS NVARCHAR2(3)",
               "Добавление поля \"id_dlms\" в таблицу \"Holiday\""),
        // 2
        column("SELECT id_dlms FROM transfer", "ALTER TABLE TRANSFER ADD ID_DLMS NVARCHAR2(3)",
               "Добавление поля \"id_dlms\" в таблицу \"Transfer\""),
        // 3
        step(upgrade::KeyChange{
            .constraintName = "PK_JOURNAL_COLLAPSE",
            .wantedColumnCount = 4,
            .dropConstraintSql = "ALTER TABLE journal_collapse DROP CONSTRAINT PK_JOURNAL_COLLAPSE",
            .dropIndexSql = "DROP INDEX PK_JOURNAL_COLLAPSE",
            .addConstraintSql =
                "ALTER TABLE journal_collapse ADD CONSTRAINT PK_JOURNAL_COLLAPSE PRIMARY KEY "
                "(unit_id,account_id,date_time,status)",
            .caption = "Изменение PK таблицы \"Journal_Collapse\"",
        }),
        // 4
        step(upgrade::KeyChange{
            .constraintName = "PK_JOURNAL_ONOFF",
            .wantedColumnCount = 4,
            .dropConstraintSql = "ALTER TABLE journal_onoff DROP CONSTRAINT PK_JOURNAL_ONOFF",
            .dropIndexSql = "DROP INDEX PK_JOURNAL_ONOFF",
            .addConstraintSql = "ALTER TABLE journal_onoff ADD CONSTRAINT PK_JOURNAL_ONOFF "
                                "PRIMARY KEY (unit_id,account_id,date_time,description)",
            .caption = "Изменение PK таблицы \"Journal_OnOff\"",
        }),
    });
}

// Each table name must be the upper-case name of a record in the table definitions; a name that is
// not there makes table() throw std::out_of_range while the groups are being built. UNIT_470_08
// has to be created here, before version_7_5 adds a column to it.
Steps version_7_4() {
    return sequence({
        // 1
        createTypes({995}),
        // 2
        tables({{"COLLECT_380_INFO", "Collect_380_Info"},
                {"CTRL_JOURNAL", "Ctrl_Journal"},
                {"UNIT_470_08", "Unit_470_08"},
                {"OBIS_COLUMN", "Obis_Column"}}),
    });
}

// N_CHANNEL goes into the table that version_7_4 creates, so this group cannot move ahead of that
// one.
Steps version_7_5() {
    return sequence({
        // 1
        column("SELECT n_channel FROM unit_470_08",
               "ALTER TABLE UNIT_470_08 ADD N_CHANNEL NUMBER(38)",
               "Добавление поля \"n_channel\" в таблицу \"Unit_470_08\""),
        // 2
        tables({{"CTRL_470_08", "Ctrl_470_08"}}),
    });
}

// The probe text must end inside its WHERE clause, because columnLength appends " AND owner =
// USER" to it. The length stands twice, as the number 30 and in NVARCHAR2(30); the target schema
// reads only the ALTER, so a change to one needs the same change to the other.
Steps version_7_7() {
    return sequence({
        // 1
        column("SELECT param_3 FROM global_const",
               "ALTER TABLE GLOBAL_CONST ADD PARAM_3 NVARCHAR2(64)",
               "Добавление поля \"param_3\" в таблицу \"Global_const\""),
        // 2
        tables({{"INDI_OPTIONS", "Indi_options"}}),
        // 3
        columnLength("SELECT  CHAR_LENGTH FROM all_tab_columns WHERE table_name = 'TENANT' "
                     "AND column_name = 'ACCOUNT'",
                     30, "ALTER TABLE tenant MODIFY account NVARCHAR2(30)",
                     "Увеличение поля account таблицы \"Tenant\""),
        // 4
        tables({{"CRYPTO", "Crypto"}, {"TELE_470_08", "Tele_470_08"}}),
    });
}

// Table and column names inside the probe's quotes are upper case because the Oracle dictionary
// stores unquoted names that way and compares them exactly. The ALTER statements may use lower
// case, as Oracle folds unquoted names. Both lengths, 12, must agree with their NVARCHAR2(12).
Steps version_7_9() {
    return sequence({
        // 1
        columnLength("SELECT  CHAR_LENGTH FROM all_tab_columns WHERE table_name = "
                     "'UNIT' AND column_name = 'VERSION'",
                     12, "ALTER TABLE unit MODIFY version NVARCHAR2(12)",
                     "Увеличение поля version таблицы \"Unit\""),
        // 2
        columnLength("SELECT  CHAR_LENGTH FROM all_tab_columns WHERE table_name = "
                     "'CTRL_DEVICE' AND column_name = 'VERSION'",
                     12, "ALTER TABLE ctrl_device MODIFY version NVARCHAR2(12)",
                     "Увеличение поля version таблицы \"Ctrl_device\""),
        // 3
        tables({{"PERIOD_PROFILE", "Period_profile"}}),
    });
}

// The DEFAULT 0 is what lets Oracle add a NOT NULL column to a table that already has rows.
Steps version_7_10() {
    return sequence({
        // 1
        column("SELECT n_bytes FROM uspd_work",
               "ALTER TABLE USPD_WORK ADD N_BYTES NUMBER(38) DEFAULT 0 NOT NULL",
               "Добавление поля \"n_bytes\" в таблицу \"Uspd_work\""),
    });
}

} // namespace

// The list is built on the first call and then shared, so the returned reference stays valid. Its
// order is by version number, not by text: sorting the names would put "Version_7_10" before
// "Version_7_2".
const std::vector<StepGroup>& stepGroups() {
    // clang-format off
    static const std::vector<StepGroup> groups = {
        {"Version_7_2", version_7_2()},
        {"Version_7_3", version_7_3()},
        {"Version_7_4", version_7_4()},
        {"Version_7_5", version_7_5()},
        {"Version_7_7", version_7_7()},
        {"Version_7_9", version_7_9()},
        {"Version_7_10", version_7_10()},
    };
    // clang-format on
    return groups;
}

} // namespace dbupdate::schema
