// A full upgrade of the demo database of an older layout: what the first run lists, what the
// dictionary shows afterwards, and that a second run lists nothing.
#include "schema/TableDefinitions.h"
#include "schema/TargetVersion.h"
#include "schema/UpgradePlan.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"
#include "upgrade/Upgrade.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace dbupdate::schema {
namespace {

using Lines = std::vector<std::string>;

std::string ok(const std::string& caption) {
    return caption + "\tOk";
}

std::string created(const std::string& captionName) {
    return ok("Создание таблицы \"" + captionName + "\"");
}

// What the first run over tests/fixtures/demo.sql lists, in order. The fixture's type_unit has
// every checked type but two with their masks (57 and 1 are wrong); type_task has 5 of the 20
// rows, two of them under another name; its tables lack every column the run adds.
const Lines firstRun = {
    // Main sequence
    ok("Исправление типа ВТК 560.12"),
    ok("Исправление типа Навир 310.05"),
    ok("Изменение задания \"Следующий стоп-кадр\""),
    ok("Новый тип заданий \"Чтение журнала событий по Tg(Ф)\""),
    ok("Новый тип заданий \"Чтение журнала коррекций\""),
    ok("Новый тип заданий \"Чтение журнала напряжений\""),
    ok("Новый тип заданий \"Чтение суточного журнала\""),
    ok("Новый тип заданий \"Чтение месячного журнала\""),
    ok("Новый тип заданий \"Чтение журнала включений/отключений\""),
    ok("Изменение задания \"Чтение профиля нагрузки\""),
    ok("Новый тип заданий \"Контроль опций размыкателя\""),
    ok("Новый тип заданий \"Запись общих параметров\""),
    ok("Новый тип заданий \"Запись номера ДД\""),
    ok("Новый тип заданий \"Запись переносов\""),
    ok("Новый тип заданий \"Запись индикации\""),
    ok("Новый тип заданий \"Криптозащита LLS\""),
    ok("Новый тип заданий \"Криптозащита HLS\""),
    ok("Новый тип заданий \"Индивидуальное расписание\""),
    ok("Новый тип заданий \"Запись пароля HLS\""),
    created("Journal_Correct"),
    created("Journal_Collapse"),
    created("Quality_Daily"),
    created("Quality_Monthly"),
    created("Discret_Output"),
    created("Profile_Power"),
    created("Journal_OnOff"),
    created("Power_Limit"),
    created("No_Complete"),
    ok("Добавление поля \"type_report\" в таблицу \"Unit\""),
    created("Permission"),
    created("Pult"),
    created("Moment_Param"),
    created("CtrlInfo"),
    created("What_Query_Type"),
    created("What_Query_Unit"),
    created("Notification"),
    created("Notification_Event"),
    ok("Исправление типа в таблице \"Profile_Power\""),
    created("Schedule_Tcp"),
    ok("Исправление типа в таблице \"Unit_Power\""),
    created("Deed_of_counter"),
    ok("Добавление поля \"ip_port\" в таблицу \"Ctrl_device\""),
    created("Auto_plm_net"),
    created("Auto_node"),
    created("Auto_route"),
    created("Auto_repitor"),
    created("Auto_List_Route"),
    ok("Добавление поля \"minute\" в таблицу \"Schedule\""),
    ok("Добавление поля \"minute\" в таблицу \"Juristic_schedule\""),
    ok("Новое имя для ВТК с размыкателем"),
    ok("Новый тип Навир 520.12"),
    ok("Новый тип Навир 730.17"),
    ok("Новый тип Навир 650.21"),
    ok("Новый тип Навир 730.21"),
    created("Status_electro"),
    ok("Новый тип Навир 815"),
    ok("Новый тип Модем для Навир 815"),
    created("Info_815"),
    ok("Добавление полей для Навир 815 в таблицу \"Quality\""),
    created("Database_Info"),
    ok("Уникальный индекс таблицы \"Database_Info\""),
    ok("Заполнение таблицы \"Database_Info\""),
    created("Unit_Resistance"),
    created("Vector"),
    created("Unit_Attention"),
    ok("Создание последовательности \"Seq_Unit_Attention\""),
    ok("Создание триггера \"Trigger_Unit_Attention\""),
    ok("Добавление поля даты поверки в таблицу \"Unit\""),
    created("What_Query_Unit_071"),
    ok("Новый тип Навир 560.11"),
    ok("Новый тип Навир 560.12"),
    created("Breaker_options"),
    ok("Добавление поля состояния в таблицу \"Account\""),
    created("Sms_schedule"),
    ok("Добавление поля \"e_mail\" в таблицу \"Tenant\""),
    ok("Новый тип Навир Dlms"),
    ok("Новый тип Навир Dlms.02"),
    ok("Новый тип Навир 470.08"),
    ok("Новый тип Удаленный Rs-485"),
    ok("Добавление поля версия в таблицу \"Unit\""),
    created("Schedule_470_08"),
    created("Schedule_470_08_unit"),
    created("Ctrl_Collect"),
    created("Metering_Petition"),
    created("Unit_Time"),
    created("Work_Time"),
    created("Temperature"),
    created("Discret_730"),
    ok("Добавление поля время работы в таблицу \"Journal_onoff\""),
    ok("Добавление поля время работы в таблицу \"Journal_correct\""),
    created("Alert"),
    created("Task_log"),
    created("Setting_Param"),
    ok("Добавление полей GPS в таблицу \"Graphic\""),
    created("Geopoint"),
    created("Global_Const"),
    ok("Добавление поля \"duration\" в таблицу \"Profile_power\""),
    created("Obis_Scaler"),
    created("Phone_Prefix"),
    created("Additional_Phone"),
    created("Mask_Tariff"),
    ok("Добавление поля \"fix_empty\" в таблицу \"Ctrl_device\""),
    ok("Добавление поля \"additional\" в таблицу \"Ctrl_device\""),
    ok("Новый тип Навир 816"),
    ok("Увеличение поля fio  таблицы \"Tenant\""),
    ok("Добавление поля \"prim\" в таблицу \"Transform_station\""),
    ok("Добавление поля \"secure_mode\" в таблицу \"Database_info\""),
    // Version_7_2
    ok("Новый тип Маршрутизатор Навир 380.0x"),
    ok("Новый тип Маршрутизатор Навир 380.2x"),
    ok("Добавление поля \"date_seance\" в таблицу \"Unit\""),
    ok("Добавление поля \"password_h\" в таблицу \"Password\""),
    ok("Добавление поля \"login\" в таблицу \"Task\""),
    created("Rms_Task_Log"),
    created("Tamper"),
    ok("Добавление поля \"computer\" в таблицу \"Schedule\""),
    created("Account_info"),
    // Version_7_3
    ok("Добавление поля \"id_dlms\" в таблицу \"Holiday\""),
    ok("Добавление поля \"id_dlms\" в таблицу \"Transfer\""),
    ok("Изменение PK таблицы \"Journal_Collapse\""),
    ok("Изменение PK таблицы \"Journal_OnOff\""),
    // Version_7_4
    ok("Новый тип Навир 380.2x + Навир 470.07"),
    created("Collect_380_Info"),
    created("Ctrl_Journal"),
    created("Unit_470_08"),
    created("Obis_Column"),
    // Version_7_5
    ok("Добавление поля \"n_channel\" в таблицу \"Unit_470_08\""),
    created("Ctrl_470_08"),
    // Version_7_7
    ok("Добавление поля \"param_3\" в таблицу \"Global_const\""),
    created("Indi_options"),
    ok("Увеличение поля account таблицы \"Tenant\""),
    created("Crypto"),
    created("Tele_470_08"),
    // Version_7_9
    ok("Увеличение поля version таблицы \"Unit\""),
    ok("Увеличение поля version таблицы \"Ctrl_device\""),
    created("Period_profile"),
    // Version_7_10
    ok("Добавление поля \"n_bytes\" в таблицу \"Uspd_work\""),
};

Lines runOnce(const testing::TestDatabase& database) {
    auto connection = database.connect();
    upgrade::Query query(*connection);
    testing::RecordingSink sink;
    upgrade::Upgrade upgrade(query, sink);
    runFullUpgrade(upgrade);
    return sink.lines;
}

std::string count(testing::TestDatabase& database, const std::string& sql) {
    Lines rows = database.rows(sql);
    return rows.empty() ? "" : rows.front();
}

void loadDemo(testing::TestDatabase& database) {
    database.executeScript(std::string(DBUPDATE_FIXTURES) + "/demo.sql");
}

// Created tables that later steps of the same run change: columns added last, POWER moved.
const std::map<std::string, Lines> changedByLaterSteps = {
    {"PROFILE_POWER", {"UNIT_ID", "ACCOUNT_ID", "DATE_TIME", "TYPE", "POWER", "DURATION"}},
    {"JOURNAL_ONOFF", {"UNIT_ID", "ACCOUNT_ID", "DATE_TIME", "DESCRIPTION", "WORK_TIME"}},
    {"JOURNAL_CORRECT", {"UNIT_ID", "ACCOUNT_ID", "DATE_TIME", "PARAM", "CORRECTION", "WORK_TIME"}},
    {"UNIT_470_08", {"UNIT_ID", "CHANNEL", "N_CHANNEL"}},
    {"GLOBAL_CONST", {"GLOBAL_ID", "PARAM_0", "PARAM_1", "PARAM_2", "PARAM_3"}},
};

TEST(FullUpgrade, DictionaryShowsEveryCreatedTableAsDefined) {
    testing::TestDatabase database;
    loadDemo(database);
    runOnce(database);

    for (const TableDefinition& definition : tableDefinitions()) {
        Lines expected;
        for (const auto& column : definition.columns)
            expected.push_back(column.name);
        if (auto changed = changedByLaterSteps.find(definition.name);
            changed != changedByLaterSteps.end())
            expected = changed->second;
        EXPECT_EQ(database.rows("SELECT column_name FROM user_tab_columns WHERE table_name = '" +
                                definition.name + "' ORDER BY column_id"),
                  expected)
            << definition.name;
    }

    // DATA_DEFAULT holds the default as written, up to the next keyword.
    const std::vector<std::pair<std::string, Lines>> dictionary = {
        {"SELECT column_name, data_type, data_precision, data_scale, nullable FROM "
         "user_tab_columns WHERE table_name = 'TELE_470_08' ORDER BY column_id",
         {"CTRL_ID\tNUMBER\t38\t0\tY", "CA\tNUMBER\t38\t0\tN", "IOA\tNUMBER\t38\t0\tN",
          "APERTURE\tFLOAT\t30\tNULL\tN", "TYPE_ID\tNUMBER\t38\t0\tN",
          "UNIT_ID\tNUMBER\tNULL\tNULL\tN", "NUMBER_T\tNUMBER\tNULL\tNULL\tY"}},
        {"SELECT column_name, data_type, char_length, nullable, data_default FROM "
         "user_tab_columns WHERE table_name = 'CTRL_JOURNAL' ORDER BY column_id",
         {"UNIT_ID\tNUMBER\t0\tN\tNULL", "DATE_TIME\tDATE\t0\tN\tNULL",
          "EVENT_ID\tNUMBER\t0\tN\t0 ", "DESCRIPTION\tNVARCHAR2\t50\tY\tNULL"}},
        {"SELECT column_name, data_type, data_precision, nullable FROM user_tab_columns WHERE "
         "table_name = 'PROFILE_POWER' AND column_name = 'POWER'",
         {"POWER\tFLOAT\t48\tY"}},
        {"SELECT data_type FROM user_tab_columns WHERE table_name = 'ACCOUNT_INFO' AND "
         "column_name = 'ACCOUNT_INFO'",
         {"LONG RAW"}},
        {"SELECT column_name FROM user_cons_columns WHERE constraint_name = "
         "'PK_JOURNAL_COLLAPSE' ORDER BY position",
         {"UNIT_ID", "ACCOUNT_ID", "DATE_TIME", "STATUS"}},
        {"SELECT column_name FROM user_cons_columns WHERE constraint_name = 'PK_TELE_470_08' "
         "ORDER BY position",
         {"UNIT_ID", "CA", "IOA"}},
        {"SELECT column_name FROM user_cons_columns WHERE constraint_name = "
         "'FK_AUTO_ROUTE_AUTO_NODE' ORDER BY position",
         {"USPD", "NODE_ID"}},
        {"SELECT column_name, nullable, data_default FROM user_tab_columns WHERE table_name = "
         "'DATABASE_INFO' ORDER BY column_id",
         {"INSTANCE_ID\tN\tNULL", "BIAS_TIME_ZONE\tN\tNULL", "VERSION\tN\tNULL",
          "CREATE_DATE\tN\tNULL", "SECURE_MODE\tN\t0 "}},
    };
    for (const auto& [sql, rows] : dictionary)
        EXPECT_EQ(database.rows(sql), rows) << sql;
}

TEST(FullUpgrade, DatabaseWithoutUnitPowerEndsTheRunAtItsTypeCorrection) {
    testing::TestDatabase database;
    loadDemo(database);
    database.execute({"DROP TABLE UNIT_POWER"});
    auto connection = database.connect();
    upgrade::Query query(*connection);
    testing::RecordingSink sink;
    upgrade::Upgrade upgrade(query, sink);
    EXPECT_THROW(runFullUpgrade(upgrade), upgrade::DatabaseError);
    const Lines linesUpToStep8(
        firstRun.begin(), std::find(firstRun.begin(), firstRun.end(), created("Schedule_Tcp")) + 1);
    EXPECT_EQ(sink.lines, linesUpToStep8);
}

TEST(FullUpgrade, UpToDateDatabaseListsNothingButStillGetsTheFixedNames) {
    testing::TestDatabase database;
    loadDemo(database);
    runOnce(database);
    database.execute({"UPDATE type_unit SET name = 'renamed' WHERE type_id = 131"});
    EXPECT_EQ(runOnce(database), Lines{});
    EXPECT_EQ(database.rows("SELECT name FROM type_unit WHERE type_id = 131"),
              Lines{"Модем для Навир 815(816)"});
}

TEST(FullUpgrade, UpgradesTheDemoDatabaseOnceAndThenListsNothing) {
    testing::TestDatabase database;
    loadDemo(database);
    const std::string tablesBefore = count(database, "SELECT COUNT(*) FROM user_tables");

    EXPECT_EQ(runOnce(database), firstRun);

    for (const TableDefinition& definition : tableDefinitions())
        EXPECT_EQ(count(database, "SELECT COUNT(*) FROM user_tables WHERE table_name = '" +
                                      definition.name + "'"),
                  "1")
            << definition.name;
    // Every defined table, and DATABASE_INFO.
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM user_tables"),
              std::to_string(static_cast<std::size_t>(std::stoi(tablesBefore)) +
                             tableDefinitions().size() + 1));
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM user_tables WHERE table_name = "
                              "'DATABASE_INFO'"),
              "1");
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM user_indexes WHERE index_name = "
                              "'DATABASE_INFO_ONE_ROW'"),
              "1");
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM user_sequences WHERE sequence_name = "
                              "'SEQ_UNIT_ATTENTION'"),
              "1");
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM user_triggers WHERE trigger_name = "
                              "'TRIGGER_UNIT_ATTENTION'"),
              "1");

    // The type correction carried every value over, the one beyond 32 bits included.
    EXPECT_EQ(database.rows("SELECT unit_id,power FROM unit_power ORDER BY unit_id"),
              (Lines{"2\t15000", "3\t7", "4\t1234567890123"}));
    EXPECT_EQ(database.rows("SELECT version FROM database_info"),
              (Lines{std::string(targetVersion)}));
    // The final names: 56 and 57 end in the Latin letter K, 15 is all Cyrillic.
    EXPECT_EQ(database.rows("SELECT name FROM type_unit WHERE type_id IN (15,56,57) ORDER BY "
                            "type_id"),
              (Lines{"\xD0\x92\xD0\xA2\xD0\x9A 520.12", "\xD0\x92\xD0\xA2K 560.11",
                     "\xD0\x92\xD0\xA2K 560.12"}));

    EXPECT_EQ(runOnce(database), Lines{});
}

} // namespace
} // namespace dbupdate::schema
