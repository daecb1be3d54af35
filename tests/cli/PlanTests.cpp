// dbupdate-cli --plan against real embedded databases in known states: the plan prints what
// the run then does, changes nothing, and sends the database only a few SELECT statements;
// --format json parses for a run, a plan and a stopped run.
#include "cli/ConsoleUpgrade.h"
#include "provider/ConnectionFactory.h"
#include "schema/UpgradePlan.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/Query.h"
#include "upgrade/SchemaCopy.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace dbupdate::cli {
namespace {

using settings::Setting;

const std::string password = "s3cret;pw";

struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

Output runConsole(const testing::TestDatabase& database, const QStringList& options) {
    testing::SettingsFile settings;
    settings.write({{Setting::DataSource, QString::fromStdString(database.path().string())},
                    {Setting::User, QString::fromStdString(database.user())},
                    {Setting::Remember, QStringLiteral("0")}});
    std::ostringstream out;
    std::ostringstream err;
    const ConsoleUpgrade program({
        .store = settings.store(),
        .opener = provider::openConnection,
        .run = schema::UpgradeRun::full(),
        .environmentPassword = [] { return std::optional(QString::fromStdString(password)); },
        .terminalPassword = [] { return std::nullopt; },
        .out = out,
        .err = err,
        .openPrivateDatabase = provider::openPrivateDatabase,
    });
    const int status = program.run(QStringList{QStringLiteral("dbupdate-cli")} + options);
    return {status, out.str(), err.str()};
}

std::vector<std::string> rowsOf(upgrade::Connection& connection, const std::string& sql) {
    auto cursor = connection.open(sql);
    std::vector<std::string> rows;
    upgrade::Row row;
    while (cursor->fetch(row)) {
        std::string text;
        for (const auto& field : row)
            text += (field ? *field : std::string("NULL")) + "\t";
        rows.push_back(text);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every dictionary row of the schema and every row of its tables.
std::vector<std::string> everything(const testing::TestDatabase& database) {
    auto connection = database.connect();
    std::vector<std::string> all;
    for (const char* view :
         {"USER_TABLES", "USER_TAB_COLUMNS", "USER_CONSTRAINTS", "USER_CONS_COLUMNS",
          "USER_INDEXES", "USER_IND_COLUMNS", "USER_IND_EXPRESSIONS", "USER_SEQUENCES",
          "USER_TRIGGERS", "USER_OBJECTS", "ALL_TAB_COLUMNS"}) {
        all.push_back(view);
        for (std::string& row : rowsOf(*connection, std::string("SELECT * FROM ") + view))
            all.push_back(std::move(row));
    }
    for (const std::string& table : rowsOf(*connection, "SELECT table_name FROM user_tables")) {
        const std::string name = table.substr(0, table.size() - 1);
        all.push_back(name);
        for (std::string& row : rowsOf(*connection, "SELECT * FROM \"" + name + "\""))
            all.push_back(std::move(row));
    }
    return all;
}

std::vector<std::string> lines(const QString& file) {
    QFile trace(file);
    EXPECT_TRUE(trace.open(QIODevice::ReadOnly));
    std::vector<std::string> result;
    for (const QByteArray& line : trace.readAll().split('\n'))
        if (!line.isEmpty())
            result.push_back(line.toStdString());
    return result;
}

void loadDemo(testing::TestDatabase& database) {
    database.executeScript(std::string(DBUPDATE_FIXTURES) + "/demo.sql");
}

void runSteps(testing::TestDatabase& database, const std::function<void(upgrade::Upgrade&)>& body) {
    auto connection = database.connect();
    upgrade::Query query(*connection);
    testing::RecordingSink sink;
    upgrade::Upgrade upgrade(query, sink);
    body(upgrade);
}

struct State {
    const char* name;
    std::function<void(testing::TestDatabase&)> build;
    int status; // what the run exits with, to show the table covers every outcome
};

const std::vector<State> states = {
    {"an empty schema: the first probe stops the run", [](auto&) {}, 2},
    {"the pre-existing tables without rows",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"DELETE FROM tenant", "DELETE FROM juristic_schedule",
                           "DELETE FROM schedule", "DELETE FROM ctrl_device",
                           "DELETE FROM unit_power", "DELETE FROM quality", "DELETE FROM holiday",
                           "DELETE FROM transfer", "DELETE FROM task", "DELETE FROM graphic",
                           "DELETE FROM uspd_work", "DELETE FROM unit", "DELETE FROM account",
                           "DELETE FROM transform_station", "DELETE FROM type_task",
                           "DELETE FROM type_unit"});
     },
     0},
    {"the demo's old layout", loadDemo, 0},
    {"half-upgraded: the main sequence only",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         runSteps(database, [](upgrade::Upgrade& upgrade) { upgrade.run(schema::mainSequence()); });
     },
     0},
    {"a type conversion interrupted after its column was dropped",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"ALTER TABLE UNIT_POWER ADD(POWER_ FLOAT(48))",
                           "UPDATE UNIT_POWER SET power_ = power",
                           "ALTER TABLE UNIT_POWER DROP (POWER)"});
     },
     0},
    {"an existing sequence of the attention table",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE SEQUENCE SEQ_UNIT_ATTENTION START WITH 40 CACHE 5"});
     },
     0},
    {"no UNIT_POWER",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"DROP TABLE UNIT_POWER"});
     },
     2},
    {"TENANT only in another schema",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.createUser("OTHER", "other");
         database.execute({"CREATE TABLE TENANT(TENANT_ID NUMBER(38), FIO NVARCHAR2(100), "
                           "ACCOUNT NVARCHAR2(30), E_MAIL NVARCHAR2(50))"},
                          "OTHER");
         database.execute({"DROP TABLE TENANT"});
     },
     1},
    {"an attention table of an older layout with a LONG RAW column",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38), PICTURE LONG RAW)",
                           "CREATE UNIQUE INDEX UNIT_ATTENTION_UPPER ON UNIT_ATTENTION(UNIT_ID, "
                           "'1')"});
     },
     1},
    {"up to date",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         runSteps(database, schema::runFullUpgrade);
     },
     0},
};

TEST(Plan, PrintsWhatTheRunThenDoesAndChangesNothing) {
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        testing::TestDatabase database("APP", password);
        state.build(database);
        QTemporaryDir folder;
        const QString trace = folder.filePath(QStringLiteral("trace.txt"));

        const std::vector<std::string> before = everything(database);
        const Output plan = runConsole(database, {"--plan", "--trace", trace});
        EXPECT_EQ(everything(database), before);

        int sentToDatabase = 0;
        bool ranOnCopy = false;
        for (const std::string& line : lines(trace)) {
            EXPECT_EQ(line.find(password), std::string::npos);
            if (line.rfind("database\t", 0) == 0) {
                ++sentToDatabase;
                const std::string text = line.substr(line.find('\t', 9) + 1);
                EXPECT_EQ(text.rfind("SELECT ", 0), 0u) << line;
            } else {
                EXPECT_EQ(line.rfind("copy\t", 0), 0u) << line;
                ranOnCopy = true;
            }
        }
        EXPECT_LE(sentToDatabase, upgrade::SchemaCopy::maxQueries);
        EXPECT_TRUE(ranOnCopy);

        const Output run = runConsole(database, {});
        EXPECT_EQ(plan.status, run.status);
        EXPECT_EQ(run.status, state.status) << run.err;
        EXPECT_EQ(plan.out, run.out);
        EXPECT_EQ(plan.err, run.err);
    }
}

std::vector<QJsonObject> jsonLines(const std::string& out) {
    std::vector<QJsonObject> objects;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        EXPECT_TRUE(document.isObject()) << line;
        objects.push_back(document.object());
    }
    return objects;
}

TEST(Plan, JsonLinesForARunAPlanAndAStoppedRun) {
    testing::TestDatabase database("APP", password);
    loadDemo(database);
    database.execute({"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38), PICTURE LONG RAW)"});

    const Output plan = runConsole(database, {"--plan", "--format", "json"});
    const Output run = runConsole(database, {"--format=json"});
    EXPECT_EQ(plan.out, run.out);
    EXPECT_EQ(run.status, 1);
    const std::vector<QJsonObject> objects = jsonLines(run.out);
    ASSERT_GE(objects.size(), 2u);
    EXPECT_EQ(objects.front().value("caption").toString(),
              QStringLiteral("Исправление типа ВТК 560.12"));
    EXPECT_EQ(objects.front().value("outcome").toString(), QStringLiteral("Ok"));
    EXPECT_FALSE(objects.front().value("failed").toBool());
    const auto failed = std::find_if(objects.begin(), objects.end(), [](const QJsonObject& o) {
        return o.value("failed").toBool();
    });
    ASSERT_NE(failed, objects.end());
    EXPECT_TRUE(failed->value("outcome").toString().contains(QStringLiteral("ORA-00997")));
    EXPECT_EQ(objects.back().value("bad").toInt(), 1);
    EXPECT_TRUE(objects.back().value("summary").toString().startsWith(
        QStringLiteral("Обновление завершено. ")));

    database.execute({"DROP TABLE UNIT_ATTENTION"});
    runConsole(database, {});
    const Output again = runConsole(database, {"--format", "json"});
    EXPECT_EQ(jsonLines(again.out).size(), 1u);
    EXPECT_TRUE(jsonLines(again.out).front().value("summary").isNull());

    database.execute({"DROP TABLE UNIT_POWER", "DROP TABLE TYPE_UNIT CASCADE CONSTRAINTS"});
    const Output stopped = runConsole(database, {"--format", "json"});
    EXPECT_EQ(stopped.status, 2);
    const std::vector<QJsonObject> stop = jsonLines(stopped.out);
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_TRUE(stop.front().value("stopped").toString().startsWith(QStringLiteral("ORA-00942")));
}

TEST(Plan, WrongFormatOrTraceFileStopsBeforeSignIn) {
    testing::TestDatabase database("APP", password);
    EXPECT_EQ(runConsole(database, {"--format", "xml"}).status, 2);
    EXPECT_EQ(runConsole(database, {"--trace", "/nonexistent/folder/trace.txt"}).status, 2);
}

} // namespace
} // namespace dbupdate::cli
