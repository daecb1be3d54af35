// The main sequence: the steps every run executes first, in order. Tables come after the
// tables they refer to, device types are checked before they are created or renamed, and the
// identity record is stamped in the middle.
#include "AttentionReplacement.h"
#include "DatabaseIdentity.h"
#include "ReferenceValues.h"
#include "StepBuilders.h"
#include "UpgradePlan.h"

namespace dbupdate::schema {

const std::vector<upgrade::Step>& mainSequence() {
    static const Steps steps = sequence({
        // 1
        checkTypes({67, 8, 15, 66, 69, 63, 64, 68, 62, 59, 56, 57, 1}),
        // 2
        createTypes({71}),
        // 3
        step(taskTypeSync()),
        // 4
        tables({{"JOURNAL_CORRECT", "Journal_Correct"},
                {"JOURNAL_COLLAPSE", "Journal_Collapse"},
                {"QUALITY_DAILY", "Quality_Daily"},
                {"QUALITY_MONTHLY", "Quality_Monthly"},
                {"DISCRET_OUTPUT", "Discret_Output"},
                {"PROFILE_POWER", "Profile_Power"},
                {"JOURNAL_ONOFF", "Journal_OnOff"},
                {"POWER_LIMIT", "Power_Limit"},
                {"NO_COMPLETE", "No_Complete"}}),
        // 5
        column("SELECT type_report FROM unit", "ALTER TABLE UNIT ADD TYPE_REPORT NVARCHAR2(20)",
               "Добавление поля \"type_report\" в таблицу \"Unit\""),
        // 6
        tables({{"PERMISSION", "Permission"},
                {"PULT", "Pult"},
                {"MOMENT_PARAM", "Moment_Param"},
                {"CTRL_INFO", "CtrlInfo"},
                {"WHAT_QUERY_TYPE", "What_Query_Type"},
                {"WHAT_QUERY_UNIT", "What_Query_Unit"},
                {"NOTIFICATION", "Notification"},
                {"NOTIFICATION_EVENT", "Notification_Event"}}),
        // 7
        typeCorrection("PROFILE_POWER", "Исправление типа в таблице \"Profile_Power\""),
        // 8
        tables({{"SCHEDULE_TCP", "Schedule_Tcp"}}),
        // 9
        typeCorrection("UNIT_POWER", "Исправление типа в таблице \"Unit_Power\""),
        // 10
        tables({{"DEED_OF_COUNTER", "Deed_of_counter"}}),
        // 11
        createTypes({63, 64}),
        // 12
        column("SELECT ip_port FROM ctrl_device", "ALTER TABLE CTRL_DEVICE ADD IP_PORT NUMBER(38)",
               "Добавление поля \"ip_port\" в таблицу \"Ctrl_device\""),
        // 13
        tables({{"AUTO_PLM_NET", "Auto_plm_net"},
                {"AUTO_NODE", "Auto_node"},
                {"AUTO_ROUTE", "Auto_route"},
                {"AUTO_REPITOR", "Auto_repitor"},
                {"AUTO_LIST_ROUTE", "Auto_List_Route"}}),
        // 14
        column("SELECT minute FROM schedule", "ALTER TABLE SCHEDULE ADD MINUTE NUMBER(38)",
               "Добавление поля \"minute\" в таблицу \"Schedule\""),
        // 15
        column("SELECT minute FROM juristic_schedule",
               "ALTER TABLE JURISTIC_SCHEDULE ADD MINUTE NUMBER(38)",
               "Добавление поля \"minute\" в таблицу \"Juristic_schedule\""),
        // 16
        step(upgrade::ConditionalRename{
            .probeSql = "SELECT name FROM type_unit WHERE type_id = 15",
            .fieldName = "name",
            .expectedUpperCase = "НАВИР 520.12",
            .changeSql = "UPDATE type_unit SET name = 'ВТК 520.12' WHERE type_id = 15",
            .caption = "Новое имя для ВТК с размыкателем",
        }),
        // 17
        createTypes({271, 20, 60, 61, 62, 58, 59}),
        // 18
        tables({{"STATUS_ELECTRO", "Status_electro"}}),
        // 19
        createTypes({127, 131}),
        // 20
        tables({{"INFO_815", "Info_815"}}),
        // 21
        column("SELECT extremum FROM quality",
               "ALTER TABLE QUALITY ADD (EXTREMUM FLOAT(30),TIME_EXTREMUM DATE)",
               "Добавление полей для Навир 815 в таблицу \"Quality\""),
        // 22
        step(databaseIdentity()),
        // 23
        tables({{"UNIT_RESISTANCE", "Unit_Resistance"}, {"VECTOR", "Vector"}}),
        // 24
        step(attentionTableReplacement()),
        // 25
        column("SELECT date_verification FROM unit",
               "ALTER TABLE UNIT ADD (DATE_VERIFICATION DATE)",
               "Добавление поля даты поверки в таблицу \"Unit\""),
        // 26
        tables({{"WHAT_QUERY_UNIT_071", "What_Query_Unit_071"}}),
        // 27
        createTypes({56, 57}),
        // 28: the final names end in the Latin letter K
        typeRenames({{56, "ВТK 560.11"}, {57, "ВТK 560.12"}}),
        // 29
        createTypes({312, 313}),
        // 30
        tables({{"BREAKER_OPTIONS", "Breaker_options"}}),
        // 31
        column("SELECT account_state FROM account",
               "ALTER TABLE ACCOUNT ADD (ACCOUNT_STATE NUMBER(38) DEFAULT 0 NOT NULL )",
               "Добавление поля состояния в таблицу \"Account\""),
        // 32
        tables({{"SMS_SCHEDULE", "Sms_schedule"}}),
        // 33
        column("SELECT e_mail FROM tenant", "ALTER TABLE TENANT ADD E_MAIL NVARCHAR2(50)",
               "Добавление поля \"e_mail\" в таблицу \"Tenant\""),
        // 34
        createTypes({500, 501, 132, 998}),
        // 35
        typeRenames({{998, "Удаленный Rs-485"}}),
        // 36
        column("SELECT version FROM unit", "ALTER TABLE UNIT ADD VERSION NVARCHAR2(6)",
               "Добавление поля версия в таблицу \"Unit\""),
        // 37
        tables({{"SCHEDULE_470_08", "Schedule_470_08"},
                {"SCHEDULE_470_08_UNIT", "Schedule_470_08_unit"},
                {"CTRL_COLLECT", "Ctrl_Collect"},
                {"METERING_PETITION", "Metering_Petition"},
                {"UNIT_TIME", "Unit_Time"},
                {"WORK_TIME", "Work_Time"},
                {"TEMPERATURE", "Temperature"},
                {"DISCRET_730", "Discret_730"}}),
        // 38
        column("SELECT MAX(work_time) FROM journal_onoff",
               "ALTER TABLE JOURNAL_ONOFF ADD WORK_TIME NUMBER(38)",
               "Добавление поля время работы в таблицу \"Journal_onoff\""),
        // 39
        column("SELECT MAX(work_time) FROM journal_correct",
               "ALTER TABLE JOURNAL_CORRECT ADD WORK_TIME NUMBER(38)",
               "Добавление поля время работы в таблицу \"Journal_correct\""),
        // 40
        tables({{"ALERT", "Alert"}, {"TASK_LOG", "Task_log"}, {"SETTING_PARAM", "Setting_Param"}}),
        // 41
        column("SELECT geoboundnw_lat FROM graphic",
               "ALTER TABLE GRAPHIC ADD (GEOBOUNDNW_LAT FLOAT(48),GEOBOUNDNW_LNG "
               "FLOAT(48),GEOBOUNDSE_LAT FLOAT(48),GEOBOUNDSE_LNG FLOAT(48),ZOOM NUMBER(38))",
               "Добавление полей GPS в таблицу \"Graphic\""),
        // 42
        tables({{"GEOPOINT", "Geopoint"}, {"GLOBAL_CONST", "Global_Const"}}),
        // 43
        column("SELECT duration FROM profile_power",
               "ALTER TABLE PROFILE_POWER ADD DURATION NUMBER(38)",
               "Добавление поля \"duration\" в таблицу \"Profile_power\""),
        // 44
        tables({{"OBIS_SCALER", "Obis_Scaler"},
                {"PHONE_PREFIX", "Phone_Prefix"},
                {"ADDITIONAL_PHONE", "Additional_Phone"},
                {"MASK_TARIFF", "Mask_Tariff"}}),
        // 45
        column("SELECT fix_empty FROM ctrl_device", "ALTER TABLE CTRL_DEVICE ADD FIX_EMPTY DATE",
               "Добавление поля \"fix_empty\" в таблицу \"Ctrl_device\""),
        // 46
        column("SELECT additional FROM ctrl_device",
               "ALTER TABLE CTRL_DEVICE ADD ADDITIONAL NUMBER(38)",
               "Добавление поля \"additional\" в таблицу \"Ctrl_device\""),
        // 47
        createTypes({126}),
        // 48
        typeRenames({{131, "Модем для Навир 815(816)"}}),
        // 49
        columnLength("SELECT  CHAR_LENGTH FROM all_tab_columns WHERE table_name = 'TENANT' AND "
                     "column_name = 'FIO'",
                     100, "ALTER TABLE tenant MODIFY fio NVARCHAR2(100)",
                     "Увеличение поля fio  таблицы \"Tenant\""),
        // 50
        column("SELECT prim FROM transform_station",
               "ALTER TABLE TRANSFORM_STATION ADD PRIM NVARCHAR2(50)",
               "Добавление поля \"prim\" в таблицу \"Transform_station\""),
        // 51
        column("SELECT secure_mode FROM database_info",
               "ALTER TABLE DATABASE_INFO ADD SECURE_MODE NUMBER(38) DEFAULT 0 NOT NULL",
               "Добавление поля \"secure_mode\" в таблицу \"Database_info\""),
    });
    return steps;
}

} // namespace dbupdate::schema
