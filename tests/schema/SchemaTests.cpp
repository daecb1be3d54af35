// The schema content as data: CREATE TABLE texts, the reference values, and the shape of the plan.
#include "schema/DatabaseIdentity.h"
#include "schema/ProgramVersion.h"
#include "schema/ReferenceValues.h"
#include "schema/TableDefinitions.h"
#include "schema/TargetVersion.h"
#include "schema/UpgradePlan.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbupdate::schema {
namespace {

const std::string physical = " TABLESPACE USERS STORAGE (INITIAL 64K MAXEXTENTS UNLIMITED) LOGGING";

// Every step of a full run, main sequence first, then the groups in order.
std::vector<upgrade::Step> fullPlan() {
    std::vector<upgrade::Step> steps = mainSequence();
    for (const StepGroup& group : stepGroups())
        steps.insert(steps.end(), group.steps.begin(), group.steps.end());
    return steps;
}

template <typename Record> std::vector<Record> stepsOf(const std::vector<upgrade::Step>& steps) {
    std::vector<Record> records;
    for (const upgrade::Step& step : steps)
        if (const Record* record = std::get_if<Record>(&step))
            records.push_back(*record);
    return records;
}

struct CreateTableCase {
    std::string table;
    std::string statement;
};

TEST(CreateTableSql, ProducesTheExactStatement) {
    const CreateTableCase cases[] = {
        {"JOURNAL_CORRECT",
         "CREATE TABLE JOURNAL_CORRECT(UNIT_ID NUMBER(38),ACCOUNT_ID NUMBER(38),DATE_TIME DATE,"
         "PARAM NUMBER(38),CORRECTION NUMBER(38) NOT NULL,CONSTRAINT FK_JOURNAL_CORRECT1 FOREIGN "
         "KEY (UNIT_ID) REFERENCES UNIT(UNIT_ID),CONSTRAINT FK_JOURNAL_CORRECT2 FOREIGN KEY "
         "(ACCOUNT_ID) REFERENCES ACCOUNT(ACCOUNT_ID),CONSTRAINT PK_JOURNAL_CORRECT PRIMARY KEY "
         "(UNIT_ID,ACCOUNT_ID,DATE_TIME,PARAM))" +
             physical},
        // Keyed on UNIT_ID, although its foreign key is on CTRL_ID; two NUMBER without precision.
        {"TELE_470_08",
         "CREATE TABLE TELE_470_08(CTRL_ID NUMBER(38),CA NUMBER(38),IOA NUMBER(38),APERTURE "
         "FLOAT(30) NOT NULL,TYPE_ID NUMBER(38) NOT NULL,UNIT_ID NUMBER,NUMBER_T NUMBER,"
         "CONSTRAINT FK_TELE_470_08 FOREIGN KEY (CTRL_ID) REFERENCES UNIT(UNIT_ID),CONSTRAINT "
         "PK_TELE_470_08 PRIMARY KEY (UNIT_ID,CA,IOA))" +
             physical},
        // A two-column foreign key to a created table.
        {"AUTO_ROUTE",
         "CREATE TABLE AUTO_ROUTE(ROUTE_ID NUMBER(38),USPD NUMBER(38),INDEX_R NUMBER(38),NODE_ID "
         "NUMBER(38) NOT NULL,MASK NUMBER(38) NOT NULL,CONSTRAINT FK_AUTO_ROUTE_AUTO_NODE FOREIGN "
         "KEY (USPD,NODE_ID) REFERENCES AUTO_NODE(USPD,NODE_ID),CONSTRAINT PK_AUTO_ROUTE PRIMARY "
         "KEY (ROUTE_ID,USPD,INDEX_R))" +
             physical},
        {"CTRL_JOURNAL",
         "CREATE TABLE CTRL_JOURNAL(UNIT_ID NUMBER(38),DATE_TIME DATE,EVENT_ID NUMBER(38) DEFAULT "
         "0 NOT NULL,DESCRIPTION NVARCHAR2(50),CONSTRAINT FK_CTRL_JOURNAL FOREIGN KEY (UNIT_ID) "
         "REFERENCES CTRL_DEVICE(UNIT_ID),CONSTRAINT PK_CTRL_JOURNAL PRIMARY KEY "
         "(UNIT_ID,DATE_TIME))" +
             physical},
        {"OBIS_COLUMN",
         "CREATE TABLE OBIS_COLUMN(MD5 NVARCHAR2(50) NOT NULL,OBIS NVARCHAR2(25) NOT NULL,DATA "
         "LONG RAW NOT NULL,CONSTRAINT PK_OBIS_COLUMN PRIMARY KEY (MD5,OBIS))" +
             physical},
        {"INFO_815",
         "CREATE TABLE INFO_815(ACCOUNT_ID NUMBER(38),UNIT_ID NUMBER(38),DATE_TIME DATE,VERSION "
         "NVARCHAR2(6),WORK_TIME NVARCHAR2(15),UTC NUMBER(38),STATUS NUMBER(38),TARIFF_CRC "
         "NUMBER(38),LATITUDE NVARCHAR2(15),LONGITUDE NVARCHAR2(15),CONSTRAINT FK_INFO_8151 "
         "FOREIGN KEY (UNIT_ID) REFERENCES UNIT(UNIT_ID),CONSTRAINT FK_INFO8152 FOREIGN KEY "
         "(ACCOUNT_ID) REFERENCES ACCOUNT(ACCOUNT_ID),CONSTRAINT PK_INFO_815 PRIMARY KEY "
         "(UNIT_ID,ACCOUNT_ID,DATE_TIME))" +
             physical},
        // The key starts with ACCOUNT_ID, in the columns' own order.
        {"METERING_PETITION",
         "CREATE TABLE METERING_PETITION(ACCOUNT_ID NUMBER(38),DATE_TIME DATE,UNIT_ID "
         "NUMBER(38),TYPE_ID NUMBER(38),W_ FLOAT(30) NOT NULL,CONSTRAINT FK_METERING_PETITION1 "
         "FOREIGN KEY (UNIT_ID) REFERENCES UNIT(UNIT_ID),CONSTRAINT FK_METERING_PETITION2 FOREIGN "
         "KEY (ACCOUNT_ID) REFERENCES ACCOUNT(ACCOUNT_ID),CONSTRAINT PK_METERING_PETITION "
         "PRIMARY KEY (ACCOUNT_ID,DATE_TIME,UNIT_ID,TYPE_ID))" +
             physical},
        {"AUTO_LIST_ROUTE",
         "CREATE TABLE AUTO_LIST_ROUTE(UNIT_ID NUMBER(38),ROUTE NUMBER(38),IND_RELAYING "
         "NUMBER(38) NOT NULL,CONSTRAINT FK_AUTOLISTROUTE_AUTOPLMNET FOREIGN KEY (UNIT_ID) "
         "REFERENCES AUTO_PLM_NET(UNIT_ID),CONSTRAINT PK_AUTO_LIST_ROUTE PRIMARY KEY "
         "(UNIT_ID,ROUTE))" +
             physical},
    };
    for (const CreateTableCase& c : cases)
        EXPECT_EQ(createTableSql(table(c.table)), c.statement) << c.table;
}

TEST(CreateTableSql, EveryStatementKeepsTheForm) {
    for (const TableDefinition& definition : tableDefinitions()) {
        const std::string sql = createTableSql(definition);
        SCOPED_TRACE(sql);
        EXPECT_EQ(sql.rfind("CREATE TABLE " + definition.name + "(", 0), 0u);
        ASSERT_GT(sql.size(), physical.size());
        EXPECT_EQ(sql.substr(sql.size() - physical.size() - 1), ")" + physical);
        EXPECT_EQ(sql.find(", "), std::string::npos);
        EXPECT_EQ(sql.find("  "), std::string::npos);
        EXPECT_EQ(std::count(sql.begin(), sql.end(), '('), std::count(sql.begin(), sql.end(), ')'));
        EXPECT_FALSE(definition.constraints.empty());
    }
}

TEST(TableDefinitions, NamesAreUniqueAndUnknownNamesAreRefused) {
    std::set<std::string> names;
    std::set<std::string> constraintNames;
    for (const TableDefinition& definition : tableDefinitions()) {
        EXPECT_TRUE(names.insert(definition.name).second) << definition.name;
        for (const Constraint& constraint : definition.constraints) {
            const std::string& name = std::visit(
                [](const auto& key) -> const std::string& { return key.name; }, constraint);
            EXPECT_TRUE(constraintNames.insert(name).second) << name;
        }
    }
    EXPECT_EQ(names.size(), 61u);
    EXPECT_THROW(table("DATABASE_INFO"), std::out_of_range);
    EXPECT_THROW(table("journal_correct"), std::out_of_range);
}

// A foreign key may only point at a table that exists before the run or that the run has
// created by then; otherwise the CREATE TABLE fails on a fresh database.
TEST(TableDefinitions, ForeignKeysReferToTablesThatExistByThen) {
    std::set<std::string> available = {"UNIT",      "ACCOUNT",     "TYPE_UNIT",
                                       "TYPE_TASK", "CTRL_DEVICE", "TRANSFORM_STATION"};
    for (const TableDefinition& definition : tableDefinitions()) {
        for (const Constraint& constraint : definition.constraints)
            if (const ForeignKey* key = std::get_if<ForeignKey>(&constraint)) {
                EXPECT_TRUE(available.count(key->referencedTable))
                    << key->name << " refers to " << key->referencedTable;
                EXPECT_EQ(key->columns.size(), key->referencedColumns.size()) << key->name;
            }
        available.insert(definition.name);
    }
}

// The definitions are listed in the order the run reaches them, so the plan's own table
// creations, read in order, must give exactly that list: nothing skipped, nothing twice.
TEST(UpgradePlan, CreatesEveryDefinedTableOnceInDefinitionOrder) {
    std::vector<std::string> created;
    for (const upgrade::Step& step : fullPlan()) {
        if (const auto* probe = std::get_if<upgrade::TableProbe>(&step)) {
            created.push_back(probe->tableName);
            EXPECT_EQ(probe->createSql, createTableSql(table(probe->tableName)));
        } else if (const auto* attention = std::get_if<upgrade::AttentionTable>(&step)) {
            created.push_back(attention->tableName);
            EXPECT_EQ(attention->createSql, createTableSql(table(attention->tableName)));
        }
    }
    std::vector<std::string> defined;
    for (const TableDefinition& definition : tableDefinitions())
        defined.push_back(definition.name);
    EXPECT_EQ(created, defined);

    auto identity = stepsOf<upgrade::IdentityRecord>(mainSequence());
    ASSERT_EQ(identity.size(), 1u);
    EXPECT_EQ(identity[0].tableName, "DATABASE_INFO");
}

TEST(UpgradePlan, GroupsRunInVersionOrder) {
    std::vector<std::string> names;
    for (const StepGroup& group : stepGroups())
        names.push_back(group.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Version_7_2", "Version_7_3", "Version_7_4", "Version_7_5",
                                        "Version_7_7", "Version_7_9", "Version_7_10"}));
}

// The version a run stamps is the project's own, and its group is the last one: a new version
// changes the constant, the project's VERSION and adds its group, nothing else.
TEST(UpgradePlan, TargetVersionIsTheProjectsAndItsGroupComesLast) {
    EXPECT_EQ(targetVersion, DBUPDATE_PROJECT_VERSION);
    std::string groupName = "Version_" + std::string(targetVersion);
    std::replace(groupName.begin(), groupName.end(), '.', '_');
    EXPECT_EQ(stepGroups().back().name, groupName);

    const upgrade::IdentityRecord identity = databaseIdentity();
    EXPECT_EQ(identity.version, targetVersion);
    EXPECT_EQ(identity.updateVersionSql,
              "UPDATE DATABASE_INFO SET VERSION = '" + std::string(targetVersion) + "'");
    EXPECT_EQ(identity.updateVersionCaption, "Версия " + std::string(targetVersion));
}

// all_tab_columns spans every schema; a probe without the owner could read another schema's
// TENANT or UNIT and widen (or skip) the wrong column.
TEST(UpgradePlan, LengthProbesReadOnlyTheConnectedSchema) {
    auto lengths = stepsOf<upgrade::ColumnLength>(fullPlan());
    ASSERT_EQ(lengths.size(), 4u);
    EXPECT_EQ(lengths[0].probeSql, "SELECT  CHAR_LENGTH FROM all_tab_columns WHERE table_name = "
                                   "'TENANT' AND column_name = 'FIO' AND owner = USER");
    EXPECT_EQ(lengths[0].targetLength, 100);
    for (const upgrade::ColumnLength& length : lengths)
        EXPECT_TRUE(length.probeSql.ends_with("' AND owner = USER")) << length.probeSql;
}

// "ВТК" in Cyrillic and "ВТK" ending in a Latin K, spelt out in bytes.
const std::string cyrillicVtk = "\xD0\x92\xD0\xA2\xD0\x9A";
const std::string latinVtk = "\xD0\x92\xD0\xA2K";

TEST(ReferenceValues, DeviceTypesCarryTheirMasksAndNames) {
    struct Row {
        std::int32_t typeId;
        std::int32_t possibility;
        std::string checkName;  // empty: never checked
        std::string createName; // empty: never created
    };
    const Row rows[] = {
        {1, 24577, "Навир 310.05", ""},
        {15, 1327105, "Навир 520.12", ""},
        {20, 1286, "", "Навир 905 (Rs-485)"},
        {56, 1065473, cyrillicVtk + " 560.11", latinVtk + " 560.11"},
        {57, 1327617, cyrillicVtk + " 560.12", cyrillicVtk + " 560.12"},
        {59, 2901253, "Навир 730.22", "Навир 730.22"},
        {131, 2056, "", "Модем для Навир 815"},
        {271, 278533, "", "Навир 520.12"},
        {500, 4194310, "", "Навир Dlms"},
        {998, 2056, "", "Удаленный Rs-485"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typeId);
        if (row.checkName.empty()) {
            EXPECT_THROW(checkPossibility(row.typeId), std::logic_error);
        } else {
            upgrade::CheckPossibility check = checkPossibility(row.typeId);
            EXPECT_EQ(check.typeId, row.typeId);
            EXPECT_EQ(check.possibility, row.possibility);
            EXPECT_EQ(check.typeName, row.checkName);
        }
        if (row.createName.empty()) {
            EXPECT_THROW(createType(row.typeId), std::logic_error);
        } else {
            upgrade::CreateType create = createType(row.typeId);
            EXPECT_EQ(create.typeId, row.typeId);
            EXPECT_EQ(create.possibility, row.possibility);
            EXPECT_EQ(create.typeName, row.createName);
        }
    }
    EXPECT_THROW(checkPossibility(2), std::out_of_range);
    EXPECT_THROW(createType(2), std::out_of_range);
}

TEST(ReferenceValues, RenamesWriteTheFinalNames) {
    std::vector<std::string> renames;
    for (const upgrade::UnlistedStatement& statement :
         stepsOf<upgrade::UnlistedStatement>(mainSequence()))
        renames.push_back(statement.sql);
    EXPECT_EQ(renames,
              (std::vector<std::string>{
                  "UPDATE type_unit SET name = '" + latinVtk + " 560.11' WHERE type_id = 56",
                  "UPDATE type_unit SET name = '" + latinVtk + " 560.12' WHERE type_id = 57",
                  "UPDATE type_unit SET name = 'Удаленный Rs-485' WHERE type_id = 998",
                  "UPDATE type_unit SET name = 'Модем для Навир 815(816)' WHERE type_id "
                  "= 131"}));

    auto conditional = stepsOf<upgrade::ConditionalRename>(mainSequence());
    ASSERT_EQ(conditional.size(), 1u);
    EXPECT_EQ(conditional[0].changeSql,
              "UPDATE type_unit SET name = '" + cyrillicVtk + " 520.12' WHERE type_id = 15");
    EXPECT_EQ(conditional[0].caption, "Новое имя для " + cyrillicVtk + " с размыкателем");
}

TEST(ReferenceValues, TaskTypesAreTwentyParallelRows) {
    upgrade::TaskTypeSync sync = taskTypeSync();
    ASSERT_EQ(sync.typeIds.size(), 20u);
    ASSERT_EQ(sync.accessLevels.size(), 20u);
    ASSERT_EQ(sync.names.size(), 20u);
    struct Row {
        std::size_t index;
        std::int32_t typeId;
        std::int32_t access;
        std::string name;
    };
    const Row rows[] = {
        {0, 10, 0, "Контроль лимита мощности"},  {4, 34, 1, "Чтение журнала событий по Tg(Ф)"},
        {10, 40, 1, "Чтение профиля нагрузки"},  {11, 12, 0, "Контроль опций размыкателя"},
        {12, 256, 3, "Запись общих параметров"}, {19, 274, 3, "Запись пароля HLS"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(sync.typeIds[row.index], row.typeId) << row.index;
        EXPECT_EQ(sync.accessLevels[row.index], row.access) << row.index;
        EXPECT_EQ(sync.names[row.index], row.name) << row.index;
    }
    EXPECT_EQ(std::set<std::int32_t>(sync.typeIds.begin(), sync.typeIds.end()).size(), 20u);
}

TEST(ProgramVersion, NamesTheProgramAndTheSchemaVersion) {
    EXPECT_EQ(versionLine("x"),
              "x " DBUPDATE_PROJECT_VERSION " (schema version " + std::string(targetVersion) + ")");
}

} // namespace
} // namespace dbupdate::schema
