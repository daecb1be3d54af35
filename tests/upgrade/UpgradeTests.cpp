// The step runner, probe forms and reference-data operations against real embedded databases.
#include "platform/Environment.h"
#include "schema/TargetVersion.h"
#include "schema/TypeCorrections.h"
#include "tests/support/CountingConnection.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/UnmadeChangeConnection.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"
#include "upgrade/StepError.h"
#include "upgrade/Upgrade.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace dbupdate::upgrade {
namespace {

using testing::RecordingSink;
using testing::TestDatabase;
using Lines = std::vector<std::string>;
using Statements = std::vector<std::string>;

const std::string version{schema::targetVersion};

const std::string physical = " TABLESPACE USERS STORAGE (INITIAL 64K MAXEXTENTS UNLIMITED) LOGGING";

const Statements unitAndAccount = {
    "CREATE TABLE UNIT(UNIT_ID NUMBER(38),NAME NVARCHAR2(50),CONSTRAINT PK_UNIT PRIMARY KEY "
    "(UNIT_ID))",
    "CREATE TABLE ACCOUNT(ACCOUNT_ID NUMBER(38),CONSTRAINT PK_ACCOUNT PRIMARY KEY (ACCOUNT_ID))",
    "INSERT INTO UNIT(UNIT_ID,NAME) VALUES(1,'first')",
    "INSERT INTO ACCOUNT(ACCOUNT_ID) VALUES(1)",
};

Statements with(Statements first, const Statements& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

ColumnTypeCorrection unitPowerCorrection() {
    return schema::powerTypeCorrection("UNIT_POWER", "Исправление типа в таблице \"Unit_Power\"");
}

KeyChange collapseKey() {
    return {"PK_JOURNAL_COLLAPSE",
            4,
            "ALTER TABLE journal_collapse DROP CONSTRAINT PK_JOURNAL_COLLAPSE",
            "DROP INDEX PK_JOURNAL_COLLAPSE",
            "ALTER TABLE journal_collapse ADD CONSTRAINT PK_JOURNAL_COLLAPSE PRIMARY KEY "
            "(unit_id,account_id,date_time,status)",
            "Изменение PK таблицы \"Journal_Collapse\""};
}

std::string collapseTable(const std::string& key) {
    return "CREATE TABLE JOURNAL_COLLAPSE(UNIT_ID NUMBER(38),ACCOUNT_ID NUMBER(38),DATE_TIME "
           "DATE,STATUS NUMBER(38) NOT NULL" +
           key + ")";
}

IdentityRecord identityRecord() {
    return {"DATABASE_INFO",
            "CREATE TABLE DATABASE_INFO(INSTANCE_ID NUMBER(38) NOT NULL,BIAS_TIME_ZONE NUMBER(38) "
            "NOT NULL,VERSION NVARCHAR2(10) NOT NULL,CREATE_DATE DATE NOT NULL)" +
                physical,
            "Создание таблицы \"Database_Info\"",
            "DATABASE_INFO_ONE_ROW",
            "CREATE UNIQUE INDEX DATABASE_INFO_ONE_ROW ON DATABASE_INFO('1')",
            "Уникальный индекс таблицы \"Database_Info\"",
            "SELECT * FROM DATABASE_INFO",
            "SELECT SESSIONTIMEZONE FROM DUAL",
            version,
            "INSERT INTO DATABASE_INFO (INSTANCE_ID,BIAS_TIME_ZONE,VERSION,CREATE_DATE) VALUES (",
            "Заполнение таблицы \"Database_Info\"",
            "UPDATE DATABASE_INFO SET VERSION = '" + version + "'",
            "Версия " + version};
}

const std::string attentionTrigger =
    "CREATE OR REPLACE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT ON UNIT_ATTENTION FOR EACH "
    "ROW BEGIN SELECT SEQ_UNIT_ATTENTION.NEXTVAL INTO :NEW.ATTENTION_ID FROM DUAL; END;";

AttentionTable attentionTable() {
    return {"UNIT_ATTENTION",
            "SELECT attention_id FROM unit_attention",
            "UNIT_ATTENTION$",
            "DROP TABLE UNIT_ATTENTION",
            "Удаление таблицы \"Unit_Attention\"",
            "CREATE TABLE UNIT_ATTENTION(ATTENTION_ID NUMBER(38) NOT NULL,UNIT_ID NUMBER(38) NOT "
            "NULL,DATE_TIME DATE NOT NULL,MESSAGE NVARCHAR2(100) NOT NULL,CONSTRAINT "
            "FK_UNIT_ATTENTION FOREIGN KEY (UNIT_ID) REFERENCES UNIT(UNIT_ID),CONSTRAINT "
            "PK_UNIT_ATTENTION PRIMARY KEY (ATTENTION_ID))" +
                physical,
            "Создание таблицы \"Unit_Attention\"",
            "SEQ_UNIT_ATTENTION",
            "CREATE SEQUENCE SEQ_UNIT_ATTENTION",
            "Создание последовательности \"Seq_Unit_Attention\"",
            "TRIGGER_UNIT_ATTENTION",
            attentionTrigger,
            "Создание триггера \"Trigger_Unit_Attention\""};
}

const std::int32_t taskIds[] = {10, 11, 20};
const std::int32_t taskAccess[] = {0, 3, 1};
const std::string_view taskNames[] = {"Контроль лимита мощности", "Следующий стоп-кадр",
                                      "Сброс флагов статуса"};
const TaskTypeSync taskSync{taskIds, taskAccess, taskNames};

const Statements typeTables = {
    "CREATE TABLE TYPE_UNIT(TYPE_ID NUMBER(38),NAME NVARCHAR2(50),POSSIBILITY NUMBER(38),"
    "CONSTRAINT PK_TYPE_UNIT PRIMARY KEY (TYPE_ID))",
    "CREATE TABLE TYPE_TASK(TYPE_ID NUMBER(38),NAME NVARCHAR2(50),ACCESS_ NUMBER(38),"
    "CONSTRAINT PK_TYPE_TASK PRIMARY KEY (TYPE_ID))",
};

const ConditionalRename type15Rename{"SELECT name FROM type_unit WHERE type_id = 15", "name",
                                     "НАВИР 520.12",
                                     "UPDATE type_unit SET name = 'ВТК 520.12' WHERE type_id = 15",
                                     "Новое имя для ВТК с размыкателем"};

class UpgradeTest : public ::testing::Test {
protected:
    // Runs the steps on a new connection; the lines stay in `sink` even when the run ends early.
    Lines run(const std::vector<Step>& steps) {
        auto connection = db.connect();
        Query query(*connection);
        Upgrade upgrade(query, sink);
        upgrade.run(steps);
        EXPECT_EQ(upgrade.good() + upgrade.bad(), static_cast<std::int32_t>(sink.lines.size()));
        EXPECT_TRUE(query.parameterCheck());
        return std::exchange(sink.lines, {});
    }

    TestDatabase db;
    RecordingSink sink;
};

struct StepCase {
    const char* intent;
    Statements setup;
    std::vector<Step> steps;
    Lines expectedLines;
    // Each query with its expected rows after the run.
    std::vector<std::pair<std::string, Lines>> expectedState = {};
    // A step that failed is tried again on the next start.
    Lines secondRunLines = {};
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.intent;
}

class StepCases : public UpgradeTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepCases, ListsExactlyWhatItChanges) {
    const StepCase& c = GetParam();
    db.execute(c.setup);
    EXPECT_EQ(run(c.steps), c.expectedLines);
    for (const auto& [sql, rows] : c.expectedState)
        EXPECT_EQ(db.rows(sql), rows) << sql;
    EXPECT_EQ(run(c.steps), c.secondRunLines) << "a second run changes nothing more";
}

const std::string widened = "ALTER TABLE tenant MODIFY fio NVARCHAR2(100)";
const ColumnLength fioLength{"SELECT  CHAR_LENGTH FROM all_tab_columns WHERE table_name = 'TENANT' "
                             "AND column_name = 'FIO' AND owner = USER",
                             100, widened, "Увеличение поля fio  таблицы \"Tenant\""};

INSTANTIATE_TEST_SUITE_P(
    ProbeForms, StepCases,
    ::testing::Values(
        StepCase{"table probe finds the table",
                 {"CREATE TABLE PULT(UNIT_ID NUMBER(38))"},
                 {TableProbe{"PULT", "CREATE TABLE PULT(X NUMBER(38))", "Pult"}},
                 {}},
        StepCase{
            "table probe creates a missing table, a failing create does not stop the next",
            unitAndAccount,
            {TableProbe{"POWER_LIMIT",
                        "CREATE TABLE POWER_LIMIT(UNIT_ID NUMBER(38),CONSTRAINT FK_X FOREIGN "
                        "KEY (UNIT_ID) REFERENCES NOWHERE(UNIT_ID))" +
                            physical,
                        "Power_Limit"},
             TableProbe{"PULT",
                        "CREATE TABLE PULT(UNIT_ID NUMBER(38),PULT NUMBER(38) NOT NULL)" + physical,
                        "Pult"}},
            {"Создание таблицы \"Power_Limit\"\tошибка: ORA-00942: table or view does not "
             "exist",
             "Создание таблицы \"Pult\"\tOk"},
            {{"SELECT table_name FROM user_tables WHERE table_name = 'PULT'", {"PULT"}}},
            {"Создание таблицы \"Power_Limit\"\tошибка: ORA-00942: table or view does not "
             "exist"}},
        StepCase{"column probe adds a missing column and leaves a present one",
                 unitAndAccount,
                 {ColumnProbe{"SELECT type_report FROM unit",
                              "ALTER TABLE UNIT ADD TYPE_REPORT NVARCHAR2(20)", "add type_report"},
                  ColumnProbe{"SELECT name FROM unit", "ALTER TABLE UNIT ADD NAME NUMBER(38)",
                              "add name"}},
                 {"add type_report\tOk"},
                 {{"SELECT column_name FROM user_tab_columns WHERE table_name = 'UNIT' AND "
                   "column_id = 3",
                   {"TYPE_REPORT"}}}},
        StepCase{"a column probe failing for another cause still attempts the change",
                 {},
                 {ColumnProbe{"SELECT minute FROM schedule",
                              "ALTER TABLE SCHEDULE ADD MINUTE NUMBER(38)", "add minute"}},
                 {"add minute\tошибка: ORA-00942: table or view does not exist"},
                 {},
                 {"add minute\tошибка: ORA-00942: table or view does not exist"}},
        StepCase{
            "column length widens a short column, keeping its values",
            {"CREATE TABLE TENANT(FIO NVARCHAR2(50))", "INSERT INTO TENANT(FIO) VALUES('Иванов')"},
            {fioLength},
            {"Увеличение поля fio  таблицы \"Tenant\"\tOk"},
            {{"SELECT CHAR_LENGTH FROM user_tab_columns WHERE table_name = 'TENANT'", {"100"}},
             {"SELECT fio FROM tenant", {"Иванов"}}}},
        StepCase{"column length of a missing column reads 0 and the MODIFY lists its error",
                 {"CREATE TABLE TENANT(NAME NVARCHAR2(10))"},
                 {fioLength},
                 {"Увеличение поля fio  таблицы \"Tenant\"\tошибка: ORA-00904: \"FIO\": invalid "
                  "identifier"},
                 {},
                 {"Увеличение поля fio  таблицы \"Tenant\"\tошибка: ORA-00904: \"FIO\": invalid "
                  "identifier"}},
        StepCase{"key change widens a three-column key",
                 with(unitAndAccount, {collapseTable(",CONSTRAINT PK_JOURNAL_COLLAPSE PRIMARY KEY "
                                                     "(UNIT_ID,ACCOUNT_ID,DATE_TIME)")}),
                 {collapseKey()},
                 {"Изменение PK таблицы \"Journal_Collapse\"\tOk"},
                 {{"SELECT column_name FROM user_cons_columns WHERE constraint_name = "
                   "'PK_JOURNAL_COLLAPSE' AND position = 4",
                   {"STATUS"}}}},
        StepCase{"key change gives a table without a key the key directly",
                 with(unitAndAccount, {collapseTable("")}),
                 {collapseKey()},
                 {"Изменение PK таблицы \"Journal_Collapse\"\tOk"}},
        StepCase{"key change leaves four columns in another order alone",
                 with(unitAndAccount, {collapseTable(",CONSTRAINT PK_JOURNAL_COLLAPSE PRIMARY KEY "
                                                     "(STATUS,DATE_TIME,ACCOUNT_ID,UNIT_ID)")}),
                 {collapseKey()},
                 {}},
        StepCase{"column type correction moves the values to FLOAT(48), column last",
                 {"CREATE TABLE UNIT_POWER(UNIT_ID NUMBER(38),POWER NUMBER(38),NOTE "
                  "NVARCHAR2(5))",
                  "INSERT INTO UNIT_POWER(UNIT_ID,POWER,NOTE) VALUES(1,250,'a')",
                  "INSERT INTO UNIT_POWER(UNIT_ID,POWER,NOTE) VALUES(2,NULL,'b')"},
                 {unitPowerCorrection()},
                 {"Исправление типа в таблице \"Unit_Power\"\tOk"},
                 {{"SELECT data_type, data_precision, column_id, nullable FROM user_tab_columns "
                   "WHERE table_name = 'UNIT_POWER' AND column_name = 'POWER'",
                   {"FLOAT\t48\t3\tY"}},
                  {"SELECT power FROM unit_power WHERE unit_id = 1", {"250"}},
                  {"SELECT COUNT(*) FROM user_tab_columns WHERE column_name = 'POWER_'", {"0"}}}}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.intent))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Each change the server answers with success but does not make: the step's probe, run
// again, still misses it, so the line fails and counts as failed.
struct UnmadeCase {
    const char* intent;
    Statements setup;
    Step step;
    std::string unmade; // the statement answered with success and never run
    std::string caption;
};

void PrintTo(const UnmadeCase& c, std::ostream* out) {
    *out << c.intent;
}

class UnmadeChanges : public UpgradeTest, public ::testing::WithParamInterface<UnmadeCase> {};

TEST_P(UnmadeChanges, FailTheLineThatClaimsThem) {
    const UnmadeCase& c = GetParam();
    db.execute(c.setup);
    testing::UnmadeChangeConnection connection(db.connect(), {c.unmade});
    Query query(connection);
    Upgrade upgrade(query, sink);
    upgrade.run(c.step);
    EXPECT_EQ(sink.lines, Lines{c.caption + "\tошибка: " + std::string(changeWithoutEffect)});
    EXPECT_EQ(upgrade.good(), 0);
    EXPECT_EQ(upgrade.bad(), 1);
}

const std::string pultSql = "CREATE TABLE PULT(UNIT_ID NUMBER(38))";

INSTANTIATE_TEST_SUITE_P(
    EveryStepKind, UnmadeChanges,
    ::testing::Values(
        UnmadeCase{
            "table", {}, TableProbe{"PULT", pultSql, "Pult"}, pultSql, "Создание таблицы \"Pult\""},
        UnmadeCase{"column", unitAndAccount,
                   ColumnProbe{"SELECT type_report FROM unit",
                               "ALTER TABLE UNIT ADD TYPE_REPORT NVARCHAR2(20)", "add type_report"},
                   "ALTER TABLE UNIT ADD TYPE_REPORT NVARCHAR2(20)", "add type_report"},
        UnmadeCase{"column length",
                   {"CREATE TABLE TENANT(FIO NVARCHAR2(50))"},
                   fioLength,
                   widened,
                   "Увеличение поля fio  таблицы \"Tenant\""},
        UnmadeCase{"key", with(unitAndAccount, {collapseTable("")}), collapseKey(),
                   collapseKey().addConstraintSql, collapseKey().caption},
        UnmadeCase{"type correction, its last statement",
                   {"CREATE TABLE UNIT_POWER(UNIT_ID NUMBER(38),POWER NUMBER(38))"},
                   unitPowerCorrection(),
                   unitPowerCorrection().dropSyncTriggerSql,
                   unitPowerCorrection().caption},
        UnmadeCase{"device type mask", with(typeTables, {"INSERT INTO TYPE_UNIT VALUES(8,'x',1)"}),
                   CheckPossibility{8, 1064961, "Навир 520.11"},
                   "UPDATE type_unit SET possibility = 1064961,name = 'Навир 520.11' WHERE "
                   "type_id = 8",
                   "Исправление типа Навир 520.11"},
        UnmadeCase{"new device type", typeTables, CreateType{71, 1285, "Навир 370.06 + Навир 925"},
                   "INSERT INTO type_unit(type_id,name,possibility) VALUES(71,'Навир 370.06 + "
                   "Навир 925',1285)",
                   "Новый тип Навир 370.06 + Навир 925"},
        UnmadeCase{"task type name",
                   with(typeTables, {"INSERT INTO TYPE_TASK VALUES(10,'old',0)",
                                     "INSERT INTO TYPE_TASK VALUES(11,'Следующий стоп-кадр',3)",
                                     "INSERT INTO TYPE_TASK VALUES(20,'Сброс флагов статуса',1)"}),
                   taskSync,
                   "UPDATE type_task SET name = 'Контроль лимита мощности' WHERE type_id = 10",
                   "Изменение задания \"Контроль лимита мощности\""},
        UnmadeCase{"conditional rename",
                   with(typeTables, {"INSERT INTO TYPE_UNIT VALUES(15,'Навир 520.12',1)"}),
                   type15Rename, type15Rename.changeSql, type15Rename.caption},
        UnmadeCase{"identity version",
                   {identityRecord().createSql, identityRecord().oneRowIndexSql,
                    "INSERT INTO DATABASE_INFO VALUES(1,0,'7.9',SYSDATE)"},
                   identityRecord(),
                   identityRecord().updateVersionSql,
                   identityRecord().updateVersionCaption},
        UnmadeCase{
            "attention trigger",
            with(unitAndAccount, {attentionTable().createSql, attentionTable().createSequenceSql}),
            attentionTable(), attentionTrigger, attentionTable().createTriggerCaption}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.intent))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Each state a correction can be left in when a run stops between its statements.
struct InterruptedCorrection {
    const char* intent;
    Statements statementsThatTookEffect;
};

void PrintTo(const InterruptedCorrection& c, std::ostream* out) {
    *out << c.intent;
}

class ResumedCorrection : public UpgradeTest,
                          public ::testing::WithParamInterface<InterruptedCorrection> {};

TEST_P(ResumedCorrection, EndsAsFloatHoldingTheOriginalValues) {
    db.execute({"CREATE TABLE UNIT_POWER(UNIT_ID NUMBER(38),POWER NUMBER(38))",
                "INSERT INTO UNIT_POWER(UNIT_ID,POWER) VALUES(1,250)",
                "INSERT INTO UNIT_POWER(UNIT_ID,POWER) VALUES(2,-17)"});
    db.execute(GetParam().statementsThatTookEffect);

    EXPECT_EQ(run({unitPowerCorrection()}), Lines{"Исправление типа в таблице \"Unit_Power\"\tOk"});
    EXPECT_EQ(db.rows("SELECT column_name, data_type, data_precision FROM user_tab_columns WHERE "
                      "table_name = 'UNIT_POWER' AND column_id = 2"),
              Lines{"POWER\tFLOAT\t48"});
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM user_tab_columns WHERE table_name = 'UNIT_POWER'"),
              Lines{"2"});
    EXPECT_EQ(db.rows("SELECT power FROM unit_power WHERE unit_id = 1"), Lines{"250"});
    EXPECT_EQ(db.rows("SELECT power FROM unit_power WHERE unit_id = 2"), Lines{"-17"});
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM user_triggers WHERE table_name = 'UNIT_POWER'"),
              Lines{"0"});
    EXPECT_EQ(run({unitPowerCorrection()}), Lines{});
}

const ColumnTypeCorrection correction = unitPowerCorrection();
const std::string copyAll = "UPDATE UNIT_POWER SET POWER_ = POWER";
const std::string copyFirst = copyAll + " WHERE UNIT_ID = 1";
INSTANTIATE_TEST_SUITE_P(
    EveryStopPoint, ResumedCorrection,
    ::testing::Values(
        InterruptedCorrection{"after_adding_the_temporary_column", {correction.addTempSql}},
        InterruptedCorrection{"after_creating_the_sync_trigger",
                              {correction.addTempSql, correction.createSyncTriggerSql}},
        InterruptedCorrection{"after_a_first_chunk",
                              {correction.addTempSql, correction.createSyncTriggerSql, copyFirst}},
        InterruptedCorrection{"after_the_last_chunk",
                              {correction.addTempSql, correction.createSyncTriggerSql, copyAll}},
        InterruptedCorrection{"after_retiring_the_column",
                              {correction.addTempSql, correction.createSyncTriggerSql, copyAll,
                               correction.retireColumnSql}},
        InterruptedCorrection{"after_renaming_the_temporary_column",
                              {correction.addTempSql, correction.createSyncTriggerSql, copyAll,
                               correction.retireColumnSql, correction.renameTempSql}},
        // The six statements of an older version, each state it could leave.
        InterruptedCorrection{"older_after_copying_to_the_temporary_column",
                              {correction.addTempSql, copyAll}},
        InterruptedCorrection{
            "older_after_dropping_the_column",
            {correction.addTempSql, copyAll, "ALTER TABLE UNIT_POWER DROP (POWER)"}},
        InterruptedCorrection{"older_after_adding_the_float_column",
                              {correction.addTempSql, copyAll,
                               "ALTER TABLE UNIT_POWER DROP (POWER)",
                               "ALTER TABLE UNIT_POWER ADD (POWER FLOAT(48))"}},
        InterruptedCorrection{"older_after_copying_back",
                              {correction.addTempSql, copyAll,
                               "ALTER TABLE UNIT_POWER DROP (POWER)",
                               "ALTER TABLE UNIT_POWER ADD (POWER FLOAT(48))",
                               "UPDATE UNIT_POWER SET power = power_"}}),
    [](const auto& info) { return std::string(info.param.intent); });

struct EndingCase {
    const char* intent;
    Statements setup;
    std::vector<Step> steps;
    Lines linesKept;
    std::string error;
    std::string stepName;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.intent;
}

class RunEnds : public UpgradeTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(RunEnds, AtAnErrorOutsideTheRunnerKeepingTheLinesSoFar) {
    const EndingCase& c = GetParam();
    db.execute(c.setup);
    auto connection = db.connect();
    Query query(*connection);
    Upgrade upgrade(query, sink);
    try {
        upgrade.run(c.steps);
        FAIL() << "the run should have ended";
    } catch (const StepError& error) {
        EXPECT_EQ(std::string(error.what()), c.error);
        EXPECT_EQ(error.stepName(), c.stepName);
    }
    EXPECT_EQ(sink.lines, c.linesKept);
}

const TableProbe pult{"PULT", "CREATE TABLE PULT(UNIT_ID NUMBER(38))", "Pult"};
INSTANTIATE_TEST_SUITE_P(
    Unguarded, RunEnds,
    ::testing::Values(
        EndingCase{"device_type_probe_without_type_unit",
                   {},
                   {pult, CheckPossibility{1, 24577, "Навир 310.05"}, pult},
                   {"Создание таблицы \"Pult\"\tOk"},
                   "ORA-00942: table or view does not exist",
                   "Исправление типа Навир 310.05"},
        EndingCase{"intermediate_statement_of_a_type_correction",
                   {},
                   {pult, unitPowerCorrection()},
                   {"Создание таблицы \"Pult\"\tOk"},
                   "ORA-00942: table or view does not exist",
                   "Исправление типа в таблице \"Unit_Power\""},
        EndingCase{"task_type_probe_without_type_task",
                   {},
                   {pult, taskSync},
                   {"Создание таблицы \"Pult\"\tOk"},
                   "ORA-00942: table or view does not exist",
                   "проверка таблицы TYPE_TASK, поле NAME"},
        EndingCase{"unlisted_rename",
                   {},
                   {pult, UnlistedStatement{"UPDATE type_unit SET name = 'x' WHERE type_id = 56"}},
                   {"Создание таблицы \"Pult\"\tOk"},
                   "ORA-00942: table or view does not exist",
                   "выполнение \"UPDATE type_unit SET name = 'x' WHERE type_id = 56\""}),
    [](const auto& info) { return std::string(info.param.intent); });

// Sets the stop request as soon as the first line is listed, as a closed window would.
class StoppingSink : public RecordingSink {
public:
    void appendStep(std::string_view caption) override {
        RecordingSink::appendStep(caption);
        stop = true;
    }
    std::atomic<bool> stop = false;
};

TEST_F(UpgradeTest, StopRequestEndsTheRunBeforeTheNextStepNeverInsideOne) {
    auto connection = db.connect();
    Query query(*connection);
    StoppingSink stopping;
    Upgrade upgrade(query, stopping);
    upgrade.stopBetweenStepsWhen(stopping.stop);
    const TableProbe second{"SECOND", "CREATE TABLE SECOND(ID NUMBER(38))", "Second"};
    // The identity record lists two lines in one step: both are done before the stop.
    const std::vector<Step> steps = {identityRecord(), second};
    EXPECT_THROW(upgrade.run(steps), RunStopped);
    EXPECT_EQ(stopping.lines.size(), 3u);
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM user_tables WHERE table_name = 'SECOND'"), Lines{"0"});
}

INSTANTIATE_TEST_SUITE_P(
    ReferenceData, StepCases,
    ::testing::Values(
        StepCase{"an empty type_task gets every row in table order",
                 typeTables,
                 {taskSync},
                 {"Новый тип заданий \"Контроль лимита мощности\"\tOk",
                  "Новый тип заданий \"Следующий стоп-кадр\"\tOk",
                  "Новый тип заданий \"Сброс флагов статуса\"\tOk"},
                 {{"SELECT access_ FROM type_task WHERE type_id = 11", {"3"}}}},
        StepCase{"a name differing in letter case is renamed, access levels never change",
                 with(typeTables,
                      {"INSERT INTO type_task(type_id,name,access_) VALUES(10,'контроль лимита "
                       "мощности',7)",
                       "INSERT INTO type_task(type_id,name,access_) VALUES(11,'Следующий "
                       "стоп-кадр',9)",
                       "INSERT INTO type_task(type_id,name,access_) VALUES(20,'Сброс флагов "
                       "статуса',1)"}),
                 {taskSync},
                 {"Изменение задания \"Контроль лимита мощности\"\tOk"},
                 {{"SELECT name, access_ FROM type_task WHERE type_id = 10",
                   {"Контроль лимита мощности\t7"}},
                  {"SELECT access_ FROM type_task WHERE type_id = 11", {"9"}}}},
        StepCase{
            "a wrong mask is corrected with the name, a right mask keeps another name",
            with(typeTables,
                 {"INSERT INTO type_unit(type_id,name,possibility) VALUES(1,'old',5)",
                  "INSERT INTO type_unit(type_id,name,possibility) VALUES(8,'own',1064961)"}),
            {CheckPossibility{1, 24577, "Навир 310.05"},
             CheckPossibility{8, 1064961, "Навир 520.11"}, CreateType{8, 1, "other"}},
            {"Исправление типа Навир 310.05\tOk"},
            {{"SELECT name, possibility FROM type_unit WHERE type_id = 1", {"Навир 310.05\t24577"}},
             {"SELECT name, possibility FROM type_unit WHERE type_id = 8", {"own\t1064961"}}}},
        StepCase{"checking a type without a row lists nothing; creating it inserts it",
                 typeTables,
                 {CheckPossibility{20, 1286, "Навир 905 (Rs-485)"},
                  CreateType{20, 1286, "Навир 905 (Rs-485)"}},
                 {"Новый тип Навир 905 (Rs-485)\tOk"},
                 {{"SELECT name, possibility FROM type_unit WHERE type_id = 20",
                   {"Навир 905 (Rs-485)\t1286"}}}},
        StepCase{"type 15 stored in lower case gets the new name",
                 with(typeTables, {"INSERT INTO type_unit(type_id,name,possibility) "
                                   "VALUES(15,'навир 520.12',1327105)"}),
                 {type15Rename},
                 {"Новое имя для ВТК с размыкателем\tOk"},
                 {{"SELECT name FROM type_unit WHERE type_id = 15", {"ВТК 520.12"}}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(UpgradeTest, ColumnLengthReadsOnlyTheConnectedSchemasTable) {
    db.createUser("OTHER", "other");
    db.execute({"CREATE TABLE TENANT(FIO NVARCHAR2(50))"}, "OTHER");
    db.execute({"CREATE TABLE TENANT(FIO NVARCHAR2(100))"});
    EXPECT_EQ(run({fioLength}), Lines{});
    db.execute({"ALTER TABLE tenant MODIFY fio NVARCHAR2(70)"});
    db.execute({"ALTER TABLE tenant MODIFY fio NVARCHAR2(100)"}, "OTHER");
    EXPECT_EQ(run({fioLength}), Lines{"Увеличение поля fio  таблицы \"Tenant\"\tOk"});
}

TEST_F(UpgradeTest, FixedRenamesRunOnEveryStartWithoutALine) {
    db.execute(with(typeTables, {"INSERT INTO type_unit(type_id,name,possibility) "
                                 "VALUES(56,'ВТК 560.11',1065473)"}));
    const UnlistedStatement rename{"UPDATE type_unit SET name = 'ВТK 560.11' WHERE type_id = 56"};
    EXPECT_EQ(run({rename}), Lines{});
    EXPECT_EQ(db.rows("SELECT name FROM type_unit WHERE type_id = 56"), Lines{"ВТK 560.11"});
    db.execute({"UPDATE type_unit SET name = 'changed' WHERE type_id = 56"});
    EXPECT_EQ(run({rename}), Lines{});
    EXPECT_EQ(db.rows("SELECT name FROM type_unit WHERE type_id = 56"), Lines{"ВТK 560.11"});
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ~ScopedEnvironment() { set(name_, old_); }

private:
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            platform::setEnvironmentVariable(name, *value);
        else
            platform::removeEnvironmentVariable(name);
    }

    const char* name_;
    std::optional<std::string> old_;
};

struct ZoneCase {
    const char* sessionTimeZone;
    const char* computerZone;
    std::string bias;
};

void PrintTo(const ZoneCase& c, std::ostream* out) {
    *out << c.sessionTimeZone << " on a computer in " << c.computerZone;
}

class IdentityOffsets : public UpgradeTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(IdentityOffsets, FirstRowStoresTheSessionOffsetInMinutes) {
    ScopedEnvironment session("ORA_SDTZ", GetParam().sessionTimeZone);
    ScopedEnvironment computer("TZ", GetParam().computerZone);
    EXPECT_EQ(run({identityRecord()}), (Lines{"Создание таблицы \"Database_Info\"\tOk",
                                              "Уникальный индекс таблицы \"Database_Info\"\tOk",
                                              "Заполнение таблицы \"Database_Info\"\tOk"}));
    EXPECT_EQ(db.rows("SELECT bias_time_zone, version FROM database_info"),
              Lines{GetParam().bias + "\t" + version});
    EXPECT_EQ(run({identityRecord()}), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Zones, IdentityOffsets,
                         ::testing::Values(ZoneCase{"+05:30", "UTC", "330"},
                                           ZoneCase{"-03:30", "UTC", "-210"},
                                           ZoneCase{"+00:00", "Asia/Kolkata", "0"},
                                           ZoneCase{"Europe/Moscow", "Etc/GMT-3", "180"},
                                           ZoneCase{"Europe/Moscow", "America/New_York", "-300"}),
                         [](const auto& info) { return "zone" + std::to_string(info.index); });

TEST_F(UpgradeTest, IdentityRecordStampsAnOldVersionOnceAndRefusesASecondRow) {
    EXPECT_EQ(run({identityRecord()}).size(), 3u);
    db.execute({"UPDATE DATABASE_INFO SET VERSION = '7.9'"});
    EXPECT_EQ(run({identityRecord()}), Lines{"Версия " + version + "\tOk"});
    EXPECT_EQ(run({identityRecord()}), Lines{});
    EXPECT_EQ(db.rows("SELECT version FROM database_info"), Lines{version});
    EXPECT_THROW(db.execute({"INSERT INTO DATABASE_INFO (INSTANCE_ID,BIAS_TIME_ZONE,VERSION,"
                             "CREATE_DATE) VALUES (1,0,'" +
                             version + "',(SELECT SYSDATE FROM DUAL))"}),
                 std::exception);
}

TEST_F(UpgradeTest, AttentionTableIsCreatedWithASequenceAndATriggerThatNumbersRows) {
    db.execute(unitAndAccount);
    EXPECT_EQ(run({attentionTable()}),
              (Lines{"Создание таблицы \"Unit_Attention\"\tOk",
                     "Создание последовательности \"Seq_Unit_Attention\"\tOk",
                     "Создание триггера \"Trigger_Unit_Attention\"\tOk"}));
    db.execute({"INSERT INTO UNIT_ATTENTION(ATTENTION_ID,UNIT_ID,DATE_TIME,MESSAGE) "
                "VALUES(0,1,SYSDATE,'a')",
                "INSERT INTO UNIT_ATTENTION(ATTENTION_ID,UNIT_ID,DATE_TIME,MESSAGE) "
                "VALUES(0,1,SYSDATE,'b')"});
    EXPECT_EQ(db.rows("SELECT attention_id FROM unit_attention WHERE message = 'b'"), Lines{"2"});
    EXPECT_EQ(run({attentionTable()}), Lines{});
}

TEST_F(UpgradeTest, TriggerTextWithParameterCheckingOnNeverReachesTheServer) {
    db.execute(unitAndAccount);
    auto connection = db.connect();
    Query query(*connection);
    query.setText(attentionTrigger);
    try {
        query.execute();
        FAIL() << ":NEW.ATTENTION_ID was not taken as a bind parameter";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(std::string(error.what()), "ORA-01008: not all variables bound");
    }
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM user_triggers"), Lines{"0"});
}

// Only a ":name" the server would read as a parameter stops the statement: one in quoted text
// or a comment does not, nor does a quote inside a comment hide one after it.
TEST_F(UpgradeTest, ParameterCheckingReadsTheStatementAsTheServerWould) {
    const struct {
        const char* sql;
        bool refused;
    } cases[] = {
        {"SELECT 1 FROM DUAL /* :x */", false},    {"SELECT 1 FROM DUAL -- :x", false},
        {"SELECT ':x' FROM DUAL", false},          {"SELECT q'[it's :x]' FROM DUAL", false},
        {"SELECT \":X\" FROM DUAL", false},        {"-- it's\nSELECT :x FROM DUAL", true},
        {"SELECT 1 FROM DUAL WHERE 1 = :x", true},
    };
    auto connection = db.connect();
    for (const auto& c : cases) {
        testing::CountingConnection counting(*connection);
        Query query(counting);
        query.setText(c.sql);
        try {
            query.open();
        } catch (const DatabaseError& error) {
            if (!c.refused) {
                EXPECT_STRNE(error.what(), "ORA-01008: not all variables bound") << c.sql;
            }
        }
        EXPECT_EQ(counting.statements, c.refused ? 0 : 1) << c.sql;
    }
}

TEST_F(UpgradeTest, AttentionTableOfAnOlderLayoutIsRecreatedKeepingItsRowsInABackup) {
    // The sequence of the older layout is kept and numbers the new table's rows.
    db.execute(with(unitAndAccount, {"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38),MESSAGE "
                                     "NVARCHAR2(50),DATE_TIME DATE)",
                                     "INSERT INTO UNIT_ATTENTION(UNIT_ID,MESSAGE) VALUES(1,'kept')",
                                     "CREATE SEQUENCE SEQ_UNIT_ATTENTION"}));
    EXPECT_EQ(run({attentionTable()}), (Lines{"Удаление таблицы \"Unit_Attention\"\tOk",
                                              "Создание таблицы \"Unit_Attention\"\tOk",
                                              "Создание триггера \"Trigger_Unit_Attention\"\tOk"}));
    auto tables = db.rows("SELECT table_name FROM user_tables");
    auto backup = std::find_if(tables.begin(), tables.end(), [](const std::string& name) {
        return name.rfind("UNIT_ATTENTION$", 0) == 0;
    });
    ASSERT_NE(backup, tables.end());
    EXPECT_EQ(db.rows("SELECT unit_id, message FROM " + *backup), Lines{"1\tkept"});
    EXPECT_EQ(run({attentionTable()}), Lines{});
}

// The old table becomes the backup whole, whatever its columns, and gives up the keys, indexes
// and triggers whose names the new table takes; only a table another table's key refers to is
// copied and dropped, and that drop is refused.
TEST_F(UpgradeTest, AttentionTableOfAnOlderLayoutIsRenamedIntoItsBackup) {
    struct Case {
        const char* name;
        Statements oldTable;
        Lines lines;
        Lines backupRows;   // empty: no backup
        Lines oldTableRows; // empty: the old table is gone
    };
    const Lines replaced = {"Удаление таблицы \"Unit_Attention\"\tOk",
                            "Создание таблицы \"Unit_Attention\"\tOk",
                            "Создание последовательности \"Seq_Unit_Attention\"\tOk",
                            "Создание триггера \"Trigger_Unit_Attention\"\tOk"};
    const Case cases[] = {
        {"a LONG RAW column, which no copy takes",
         {"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38),DATA LONG RAW)",
          "INSERT INTO UNIT_ATTENTION(UNIT_ID,DATA) VALUES(1,'00FF')"},
         replaced,
         {"1\t00FF"},
         {}},
        {"keys, an index and a trigger under the new table's names",
         {"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) CONSTRAINT PK_UNIT_ATTENTION PRIMARY "
          "KEY,DATA NVARCHAR2(10),PARENT NUMBER(38) REFERENCES UNIT_ATTENTION(UNIT_ID),"
          "CONSTRAINT FK_UNIT_ATTENTION FOREIGN KEY (UNIT_ID) REFERENCES UNIT(UNIT_ID))",
          "CREATE UNIQUE INDEX UNIT_ATTENTION_DATA ON UNIT_ATTENTION(DATA)",
          "CREATE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT ON UNIT_ATTENTION FOR EACH ROW "
          "BEGIN :NEW.DATA := 'x'; END;",
          "INSERT INTO UNIT_ATTENTION(UNIT_ID,DATA) VALUES(1,'a')"},
         replaced,
         {"1\tx\tNULL"},
         {}},
        {"a LONG RAW column and another table's key referring to it",
         {"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) PRIMARY KEY,DATA LONG RAW)",
          "INSERT INTO UNIT_ATTENTION(UNIT_ID,DATA) VALUES(1,'00FF')",
          "CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES UNIT_ATTENTION(UNIT_ID))"},
         {"Удаление таблицы \"Unit_Attention\"\tошибка: ORA-00997: illegal use of LONG "
          "datatype"},
         {},
         {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase fresh;
        fresh.execute(with(unitAndAccount, c.oldTable));
        auto runStep = [&] {
            auto connection = fresh.connect();
            Query query(*connection);
            RecordingSink lines;
            Upgrade upgrade(query, lines);
            upgrade.run(attentionTable());
            return lines.lines;
        };
        EXPECT_EQ(runStep(), c.lines);
        // The next run shows a failure again; after a replacement it lists nothing.
        EXPECT_EQ(runStep(), c.oldTableRows.empty() ? Lines{} : c.lines);
        Lines backups;
        for (const std::string& table : fresh.rows("SELECT table_name FROM user_tables"))
            if (table.rfind("UNIT_ATTENTION$", 0) == 0)
                backups.push_back(table);
        ASSERT_EQ(backups.size(), c.backupRows.empty() ? 0u : 1u);
        if (!backups.empty()) {
            EXPECT_EQ(fresh.rows("SELECT * FROM \"" + backups.front() + "\""), c.backupRows);
            EXPECT_EQ(fresh.rows("SELECT COUNT(*) FROM user_constraints WHERE table_name = '" +
                                 backups.front() + "' AND constraint_type <> 'C'"),
                      Lines{"0"});
            EXPECT_EQ(fresh.rows("SELECT COUNT(*) FROM user_indexes WHERE table_name = '" +
                                 backups.front() + "'"),
                      Lines{"0"});
            EXPECT_EQ(fresh.rows("SELECT table_name FROM user_triggers"), Lines{"UNIT_ATTENTION"});
        }
        if (!c.oldTableRows.empty()) {
            EXPECT_EQ(fresh.rows("SELECT unit_id FROM unit_attention"), c.oldTableRows);
        }
    }
}

// A view named like a backup, over the old table itself, shows its columns and rows but holds
// no copy of them: the table that another table's key keeps from being renamed is copied first.
// While the refused drop leaves the old table, none of the new table's objects are made on it.
TEST_F(UpgradeTest, AViewNamedLikeABackupIsNoCopyOfTheOldAttentionTable) {
    db.execute(
        with(unitAndAccount,
             {"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) PRIMARY KEY,NOTE NVARCHAR2(10))",
              "INSERT INTO UNIT_ATTENTION(UNIT_ID,NOTE) VALUES(1,'kept')",
              "CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
              "UNIT_ATTENTION(UNIT_ID))",
              "CREATE VIEW \"UNIT_ATTENTION$20200101000000\" AS SELECT * FROM "
              "UNIT_ATTENTION"}));
    const Lines refused = {"Удаление таблицы \"Unit_Attention\"\tошибка: ORA-02449: "
                           "unique/primary keys in table referenced by foreign keys"};
    const auto backups = [&] {
        Lines names;
        for (const std::string& table : db.rows("SELECT table_name FROM user_tables"))
            if (table.rfind("UNIT_ATTENTION$", 0) == 0)
                names.push_back(table);
        return names;
    };
    EXPECT_EQ(run({attentionTable()}), refused);
    const Lines made = backups();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(db.rows("SELECT unit_id, note FROM \"" + made.front() + "\""), Lines{"1\tkept"});
    EXPECT_EQ(run({attentionTable()}), refused);
    EXPECT_EQ(backups(), made) << "the copy was not taken for the backup it is";
}

// Another session writes a row into the old table before each statement of the step: every
// row it wrote is in the backup afterwards.
class WriterBetweenStatements : public Connection {
public:
    WriterBetweenStatements(Connection& run, Connection& writer) : run_(run), writer_(writer) {}

    void execute(const std::string& sql) override {
        write();
        run_.execute(sql);
    }
    std::unique_ptr<Cursor> open(const std::string& sql) override {
        write();
        return run_.open(sql);
    }
    RunLock lockForUpgrade(std::chrono::seconds wait) override { return run_.lockForUpgrade(wait); }

    Lines written;

private:
    void write() {
        const std::string id = std::to_string(100 + written.size());
        try {
            writer_.execute("INSERT INTO UNIT_ATTENTION(UNIT_ID,NOTE) VALUES(" + id + ",'w')");
            written.push_back(id);
        } catch (const DatabaseError&) {
            // No old table to write to any more.
        }
    }

    Connection& run_;
    Connection& writer_;
};

TEST_F(UpgradeTest, RowsAnotherSessionWritesIntoTheOldAttentionTableAllReachTheBackup) {
    db.execute(with(unitAndAccount, {"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) CONSTRAINT "
                                     "PK_UNIT_ATTENTION PRIMARY KEY,NOTE NVARCHAR2(10))"}));
    auto connection = db.connect();
    auto writer = db.connect();
    WriterBetweenStatements between(*connection, *writer);
    Query query(between);
    Upgrade upgrade(query, sink);
    upgrade.run(attentionTable());
    EXPECT_EQ(sink.lines.front(), "Удаление таблицы \"Unit_Attention\"\tOk");
    ASSERT_GE(between.written.size(), 3u) << "the writer wrote only before the step's probes";
    Lines backups;
    for (const std::string& table : db.rows("SELECT table_name FROM user_tables"))
        if (table.rfind("UNIT_ATTENTION$", 0) == 0)
            backups.push_back(table);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(db.rows("SELECT unit_id FROM \"" + backups.front() + "\" ORDER BY unit_id"),
              between.written);
}

// A run that stopped after the first object of a step leaves the rest to the next run.
TEST_F(UpgradeTest, EveryObjectOfAStepThatCreatesSeveralIsProbedOnItsOwn) {
    struct Case {
        const char* name;
        Statements present;
        Step step;
        Lines lines;
    };
    const Statements attention = {
        attentionTable().createSql,
    };
    const Case cases[] = {
        {"identity table without its index",
         {identityRecord().createSql},
         identityRecord(),
         {"Уникальный индекс таблицы \"Database_Info\"\tOk",
          "Заполнение таблицы \"Database_Info\"\tOk"}},
        {"attention table without sequence and trigger",
         attention,
         attentionTable(),
         {"Создание последовательности \"Seq_Unit_Attention\"\tOk",
          "Создание триггера \"Trigger_Unit_Attention\"\tOk"}},
        {"attention table and sequence without the trigger",
         with(attention, {"CREATE SEQUENCE SEQ_UNIT_ATTENTION"}),
         attentionTable(),
         {"Создание триггера \"Trigger_Unit_Attention\"\tOk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase fresh;
        fresh.execute(with(unitAndAccount, c.present));
        RecordingSink sink;
        auto connection = fresh.connect();
        Query query(*connection);
        Upgrade upgrade(query, sink);
        upgrade.run(c.step);
        EXPECT_EQ(sink.lines, c.lines);
        RecordingSink again;
        Upgrade second(query, again);
        second.run(c.step);
        EXPECT_EQ(again.lines, Lines{});
    }
}

} // namespace
} // namespace dbupdate::upgrade
