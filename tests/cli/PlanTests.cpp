// dbupdate-cli --plan against real embedded databases in known states: the plan prints what
// the run then does, changes nothing, and sends the database only a few SELECT statements;
// --format json parses for a run, a plan and a stopped run.
#include "cli/ConsoleUpgrade.h"
#include "provider/ConnectionFactory.h"
#include "schema/UpgradePlan.h"
#include "tests/cli/support/ConsoleRun.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/CountingConnection.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/UnmadeChangeConnection.h"
#include "upgrade/Query.h"
#include "upgrade/SchemaCopy.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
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

// The lines of `text` without the progress of long steps: a plan's copy holds no rows to copy,
// so only the run shows it, between the same step lines.
std::string withoutProgress(const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find("{\"percent\":") != 0 && line.find(" % (") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// Connections to the database and to a plan's copy answer success to `unmade` without
// running it. Progress is left out of both streams.
Output runConsole(const testing::TestDatabase& database, const QStringList& options,
                  const std::set<std::string>& unmade = {}) {
    // The run gets the copy opener as the shipped console does; an embedded database answers
    // locally, so the run probes it directly and the plan is held against a run that probes.
    const cli::PrivateDatabaseOpener openCopy =
        [&](const std::string& user) -> std::unique_ptr<upgrade::Connection> {
        return std::make_unique<testing::UnmadeChangeConnection>(
            provider::openPrivateDatabase(user), unmade);
    };
    const testing::ConsoleOutput output = testing::runConsole(
        database, password, options,
        {.opener =
             [&](const std::string& connectionString) -> std::unique_ptr<upgrade::Connection> {
             return std::make_unique<testing::UnmadeChangeConnection>(
                 provider::openConnection(connectionString), unmade);
         },
         .openCopy = openCopy,
         .runMayUseCopy = true});
    return {output.status, withoutProgress(output.out), withoutProgress(output.err)};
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
    bool lockHeldByAnother = false; // during the plan and the run
};

// An attention table of the older layout (no ATTENTION_ID), with rows; `namedAsNew` gives it
// the names of the new table's keys and trigger, and an index and a key of its own.
void addOldAttention(testing::TestDatabase& database, bool namedAsNew = false) {
    if (!namedAsNew)
        database.execute({"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) PRIMARY KEY, NOTE "
                          "NVARCHAR2(40))"});
    else
        database.execute(
            {"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) CONSTRAINT PK_UNIT_ATTENTION "
             "PRIMARY KEY, NOTE NVARCHAR2(40) CONSTRAINT UA_NOTE UNIQUE, PARENT NUMBER(38) "
             "REFERENCES UNIT_ATTENTION(UNIT_ID), CONSTRAINT FK_UNIT_ATTENTION FOREIGN KEY "
             "(UNIT_ID) REFERENCES UNIT(UNIT_ID))",
             "CREATE INDEX UNIT_ATTENTION_PARENT ON UNIT_ATTENTION(PARENT)",
             "CREATE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT ON UNIT_ATTENTION FOR EACH ROW "
             "BEGIN :NEW.NOTE := UPPER(:NEW.NOTE); END;"});
    database.execute({"INSERT INTO UNIT_ATTENTION(UNIT_ID, NOTE) VALUES(1, N'first')",
                      "INSERT INTO UNIT_ATTENTION(UNIT_ID, NOTE) VALUES(2, NULL)"});
}

// The backup names a run would choose from now on, for the next `seconds` seconds.
std::vector<std::string> backupNamesFromNow(int seconds) {
    std::vector<std::string> names;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < seconds; ++i)
        names.push_back("UNIT_ATTENTION$" +
                        now.addSecs(i).toString("yyyyMMddHHmmss").toStdString());
    return names;
}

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
     0},
    {"the same, referred to by another table's key: the copy before its drop is refused",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) PRIMARY KEY, PICTURE "
                           "LONG RAW)",
                           "CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
                           "UNIT_ATTENTION(UNIT_ID))"});
     },
     1},
    {"an old attention table whose keys, index and trigger hold the new table's names",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         addOldAttention(database, true);
     },
     0},
    {"an attention trigger that does not compile",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE UNIT_ATTENTION(ATTENTION_ID NUMBER(38) NOT NULL,"
                           "UNIT_ID NUMBER(38) NOT NULL,DATE_TIME DATE NOT NULL,MESSAGE "
                           "NVARCHAR2(100) NOT NULL)",
                           "CREATE SEQUENCE SEQ_UNIT_ATTENTION"});
         // Stored, and refused with ORA-24344 as the server answers it.
         EXPECT_THROW(database.execute({"CREATE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT ON "
                                        "UNIT_ATTENTION FOR EACH ROW BEGIN SELECT "
                                        "SEQ_UNIT_ATTENTION.NEXTVAL INTO :NEW.NO_SUCH_ID FROM "
                                        "DUAL; END;"}),
                      std::exception);
     },
     0},
    {"up to date",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         runSteps(database, schema::runFullUpgrade);
     },
     0},
    {"an upgraded attention table whose trigger a changed key column left invalid",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         runSteps(database, schema::runFullUpgrade);
         database.execute({"ALTER TABLE UNIT_ATTENTION ADD (DIFF_TMP NVARCHAR2(10))",
                           "ALTER TABLE UNIT_ATTENTION DROP (ATTENTION_ID)",
                           "ALTER TABLE UNIT_ATTENTION RENAME COLUMN DIFF_TMP TO ATTENTION_ID"});
     },
     0},
    {"keys with system-generated names in an unrelated table",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE EXTRA1(ID NUMBER(38) PRIMARY KEY, CODE NVARCHAR2(5) "
                           "UNIQUE, PARENT NUMBER(38) REFERENCES EXTRA1(ID))"});
     },
     0},
    {"a written SYS_C name ahead of the generated ones",
     [](testing::TestDatabase& database) {
         database.execute({"CREATE TABLE T1(A NUMBER(38) CONSTRAINT SYS_C000002 PRIMARY KEY)"});
         loadDemo(database);
     },
     0},
    {"a foreign key from TYPE_UNIT into UNIT, whose rows the copy leaves out",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"ALTER TABLE TYPE_UNIT ADD (REF_UNIT NUMBER(38) DEFAULT 1 CONSTRAINT "
                           "FK_TU_UNIT REFERENCES UNIT(UNIT_ID))"});
     },
     0},
    {"column names that differ only in letter case",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"ALTER TABLE TYPE_TASK ADD (\"name\" NVARCHAR2(20))",
                           "UPDATE TYPE_TASK SET \"name\" = 'other'"});
     },
     0},
    {"a unique key left disabled over duplicate rows",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"ALTER TABLE TYPE_TASK ADD CONSTRAINT UQ_TT UNIQUE (ACCESS_) DISABLE"});
     },
     0},
    {"foreign keys from TYPE_UNIT that check no row, or new rows only, over orphans",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         // The run's new types take the default: the one that checks new rows refuses them.
         database.execute({"ALTER TABLE TYPE_UNIT ADD (TASK NUMBER(38) DEFAULT 999 CONSTRAINT "
                           "FK_TU_TASK REFERENCES TYPE_TASK(TYPE_ID) DISABLE, OTHER NUMBER(38) "
                           "DEFAULT 998 CONSTRAINT FK_TU_OTHER REFERENCES TYPE_TASK(TYPE_ID) "
                           "DISABLE)",
                           "ALTER TABLE TYPE_UNIT ENABLE NOVALIDATE CONSTRAINT FK_TU_OTHER"});
     },
     1},
    {"a check on TYPE_UNIT that the run's new types break",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"ALTER TABLE TYPE_UNIT ADD CONSTRAINT CK_TU CHECK (TYPE_ID < 300)"});
     },
     1},
    {"a valid trigger drawing from a sequence the run never names",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE EXTRA_T(A NUMBER(38))", "CREATE SEQUENCE EXTRA_SEQ",
                           "CREATE TRIGGER EXTRA_TRG BEFORE INSERT ON EXTRA_T FOR EACH ROW BEGIN "
                           "SELECT EXTRA_SEQ.NEXTVAL INTO :NEW.A FROM DUAL; END;"});
     },
     0},
    {"a trigger left invalid by its sequence dropped and made again",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         // The column it names is named by a valid trigger too: only the sequence tells.
         database.execute(
             {"CREATE SEQUENCE SEQ_UNIT_ATTENTION", "CREATE TABLE EXTRA_T(A NUMBER(38))",
              "CREATE TRIGGER EXTRA_TRG BEFORE INSERT ON EXTRA_T FOR EACH ROW BEGIN "
              "SELECT SEQ_UNIT_ATTENTION.NEXTVAL INTO :NEW.A FROM DUAL; END;",
              "CREATE TRIGGER EXTRA_UPPER BEFORE UPDATE ON EXTRA_T FOR EACH ROW "
              "BEGIN :NEW.A := ABS(:NEW.A); END;",
              "DROP SEQUENCE SEQ_UNIT_ATTENTION", "CREATE SEQUENCE SEQ_UNIT_ATTENTION"});
     },
     0},
    {"a view named like a table the run creates",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE VIEW JOURNAL_CORRECT AS SELECT * FROM UNIT"});
     },
     1},
    {"an old attention table renamed into its backup with its trigger, another in its place",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         addOldAttention(database, true);
         // The trigger's header still names UNIT_ATTENTION: it stays on the backup.
         database.execute(
             {"ALTER TABLE UNIT_ATTENTION RENAME TO " + backupNamesFromNow(1).front(),
              "CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) PRIMARY KEY, NOTE NVARCHAR2(40))",
              "CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
              "UNIT_ATTENTION(UNIT_ID))"});
     },
     1},
    {"a view left invalid by a table the run creates",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE UNIT_ATTENTION(ATTENTION_ID NUMBER(38))",
                           "CREATE VIEW V_ATTENTION AS SELECT ATTENTION_ID FROM UNIT_ATTENTION",
                           "DROP TABLE UNIT_ATTENTION"});
     },
     0},
    {"a view in the place of TENANT, its columns named by a list",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"DROP TABLE TENANT CASCADE CONSTRAINTS",
                           "CREATE VIEW TENANT(TENANT_ID, FIO, ACCOUNT, E_MAIL) AS SELECT "
                           "UNIT_ID, SERIAL_NUMBER, PHONE, PHONE FROM UNIT"});
     },
     1},
    {"a view WITH CHECK OPTION in the place of DATABASE_INFO, refusing the run's row",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE INFO_ROWS(INSTANCE_ID NUMBER(38), BIAS_TIME_ZONE "
                           "NUMBER(38), VERSION NVARCHAR2(10), CREATE_DATE DATE)",
                           "CREATE VIEW DATABASE_INFO AS SELECT * FROM INFO_ROWS WHERE VERSION "
                           "< '7' WITH CHECK OPTION"});
     },
     1},
    {"a view in the place of TYPE_TASK, over a table that holds its rows",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute(
             {"CREATE TABLE TASK_KINDS(TYPE_ID NUMBER(38) PRIMARY KEY, NAME "
              "NVARCHAR2(50) NOT NULL, ACCESS_ NUMBER(38) NOT NULL)",
              "INSERT INTO TASK_KINDS SELECT TYPE_ID, NAME, ACCESS_ FROM TYPE_TASK",
              "DROP TABLE TYPE_TASK CASCADE CONSTRAINTS",
              "CREATE VIEW TYPE_TASK AS SELECT TYPE_ID, NAME, ACCESS_ FROM TASK_KINDS"});
     },
     1},
    {"a read-only view in the place of TYPE_TASK, refusing the run's rows",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute(
             {"CREATE TABLE TASK_KINDS(TYPE_ID NUMBER(38) PRIMARY KEY, NAME "
              "NVARCHAR2(50) NOT NULL, ACCESS_ NUMBER(38) NOT NULL)",
              "INSERT INTO TASK_KINDS SELECT TYPE_ID, NAME, ACCESS_ FROM TYPE_TASK",
              "DROP TABLE TYPE_TASK CASCADE CONSTRAINTS",
              "CREATE VIEW TYPE_TASK AS SELECT TYPE_ID, NAME, ACCESS_ FROM TASK_KINDS WITH READ "
              "ONLY CONSTRAINT TYPE_TASK_RO"});
     },
     1},
    {"a view in the place of TYPE_UNIT, over a view over a table that holds its rows",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute(
             {"CREATE TABLE UNIT_KINDS(TYPE_ID NUMBER(38) PRIMARY KEY, NAME NVARCHAR2(50) NOT "
              "NULL, POSSIBILITY NUMBER(38) NOT NULL)",
              "INSERT INTO UNIT_KINDS SELECT TYPE_ID, NAME, POSSIBILITY FROM TYPE_UNIT",
              "DROP TABLE TYPE_UNIT CASCADE CONSTRAINTS",
              "CREATE VIEW ALL_UNIT_KINDS AS SELECT * FROM UNIT_KINDS",
              "CREATE VIEW TYPE_UNIT AS SELECT TYPE_ID, NAME, POSSIBILITY FROM ALL_UNIT_KINDS"});
     },
     1},
    {"a check DISABLE VALIDATE on TYPE_TASK, which then takes no new task type",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"ALTER TABLE TYPE_TASK ADD CONSTRAINT CK_TASK_ACCESS CHECK (ACCESS_ "
                           ">= 0) DISABLE VALIDATE"});
     },
     1},
    {"an invalid view, and a valid one over it and a table the run changes",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE EXTRA_V(A NUMBER(38), B NUMBER(38))",
                           "CREATE VIEW V_EXTRA AS SELECT A FROM EXTRA_V",
                           "ALTER TABLE EXTRA_V DROP (A)",
                           "CREATE VIEW V_POWER AS SELECT UNIT_ID, POWER FROM UNIT_POWER"});
     },
     0},
    {"an invalid view whose check option holds the name of a key the run creates",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"CREATE TABLE EXTRA_V(A NUMBER(38))",
                           "CREATE VIEW V_HELD AS SELECT A FROM EXTRA_V WHERE A > 0 WITH CHECK "
                           "OPTION CONSTRAINT PK_JOURNAL_CORRECT",
                           "DROP TABLE EXTRA_V"});
     },
     1},
    {"another upgrade holds the run lock", loadDemo, 2, true},
    {"an old attention table that another table's key refers to",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         addOldAttention(database);
         database.execute({"CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
                           "UNIT_ATTENTION(UNIT_ID))"});
     },
     1},
    {"every backup name of the coming seconds taken by another table",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         addOldAttention(database);
         for (const std::string& name : backupNamesFromNow(30))
             database.execute({"CREATE TABLE " + name + "(OTHER NUMBER(38))"});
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

        std::unique_ptr<upgrade::Connection> otherUpgrade;
        if (state.lockHeldByAnother) {
            otherUpgrade = database.connect();
            ASSERT_TRUE(otherUpgrade->lockForUpgrade(std::chrono::seconds(0)).held);
        }

        const std::vector<std::string> before = everything(database);
        const Output plan = runConsole(database, {"--plan", "--trace", trace});
        EXPECT_EQ(everything(database), before);

        int sentToDatabase = 0;
        bool ranOnCopy = false;
        // A run the lock refuses writes no trace: an earlier run's would have stayed as it was.
        EXPECT_EQ(QFile::exists(trace), !state.lockHeldByAnother);
        const std::vector<std::string> traced =
            state.lockHeldByAnother ? std::vector<std::string>{} : lines(trace);
        for (const std::string& line : traced) {
            EXPECT_EQ(line.find(password), std::string::npos);
            if (line.rfind("database\t", 0) == 0) {
                const std::string text = line.substr(line.find('\t', 9) + 1);
                sentToDatabase += text.rfind("SELECT ", 0) == 0;
                EXPECT_TRUE(text.rfind("SELECT ", 0) == 0 || text.rfind("run lock\t", 0) == 0)
                    << line;
            } else {
                EXPECT_EQ(line.rfind("copy\t", 0), 0u) << line;
                ranOnCopy = true;
            }
        }
        EXPECT_LE(sentToDatabase, upgrade::SchemaCopy::maxQueries);
        EXPECT_EQ(ranOnCopy, !state.lockHeldByAnother);

        const Output run = runConsole(database, {});
        EXPECT_EQ(plan.status, run.status);
        EXPECT_EQ(run.status, state.status) << run.err;
        EXPECT_EQ(plan.out, run.out);
        EXPECT_EQ(plan.err, run.err);
    }
}

std::vector<std::string> backupTables(testing::TestDatabase& database) {
    return database.rows("SELECT table_name FROM user_tables WHERE table_name LIKE "
                         "'UNIT_ATTENTION$%' ORDER BY table_name");
}

TEST(Plan, AnOldAttentionTableKeepsOneBackupOfItsRows) {
    for (const bool rowsChanged : {false, true}) {
        SCOPED_TRACE(rowsChanged ? "rows changed since the copy" : "the same rows as the copy");
        testing::TestDatabase database("APP", password);
        loadDemo(database);
        addOldAttention(database);
        // A run killed after its backup left this one, under a name of the same second.
        const std::string earlier = backupNamesFromNow(1).front();
        database.execute({"CREATE TABLE " + earlier + " AS SELECT * FROM UNIT_ATTENTION",
                          "CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
                          "UNIT_ATTENTION(UNIT_ID))"});
        for (int run = 0; run < 3; ++run) {
            const Output output = runConsole(database, {});
            EXPECT_EQ(output.status, 1) << output.out;
            EXPECT_NE(output.out.find("ORA-02449"), std::string::npos) << output.out;
        }
        EXPECT_EQ(backupTables(database), std::vector<std::string>{earlier});

        // Once nothing refers to it, the table itself becomes the backup; a copy of the same
        // rows gives way to it, one of other rows stays.
        database.execute({"DROP TABLE ATTENTION_NOTE"});
        if (rowsChanged)
            database.execute({"UPDATE UNIT_ATTENTION SET NOTE = N'changed'"});
        const Output output = runConsole(database, {});
        EXPECT_EQ(output.status, 0) << output.out;
        const std::vector<std::string> backups = backupTables(database);
        ASSERT_EQ(backups.size(), rowsChanged ? 2u : 1u);
        EXPECT_EQ(database.rows("SELECT unit_id, note FROM \"" + backups.back() + "\" ORDER BY 1"),
                  rowsChanged ? (std::vector<std::string>{"1\tchanged", "2\tchanged"})
                              : (std::vector<std::string>{"1\tfirst", "2\tNULL"}));
        EXPECT_EQ(database.rows("SELECT COUNT(*) FROM unit_attention"),
                  std::vector<std::string>{"0"});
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
    // Another table's key keeps the old attention table from its rename, and its copy fails.
    database.execute({"CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) PRIMARY KEY, PICTURE LONG "
                      "RAW)",
                      "CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
                      "UNIT_ATTENTION(UNIT_ID))"});

    const Output plan = runConsole(database, {"--plan", "--format", "json"});
    const Output run = runConsole(database, {"--format=json"});
    std::vector<QJsonObject> planned = jsonLines(plan.out);
    for (QJsonObject& line : planned) {
        line.remove(QStringLiteral("change"));
        line.remove(QStringLiteral("rows"));
    }
    const std::vector<QJsonObject> objects = jsonLines(run.out);
    EXPECT_EQ(planned, objects);
    EXPECT_EQ(run.status, 1);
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

    database.execute({"DROP TABLE ATTENTION_NOTE"});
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

// Each step line of a JSON plan tells what kind of change it is and the rows it touches, read
// with the plan's own bounded statements.
TEST(Plan, JsonStepLinesTellTheChangeAndTheRowsItTouches) {
    testing::TestDatabase database("APP", password);
    loadDemo(database); // UNIT_POWER holds 3 rows of the old type
    database.execute({"CREATE TABLE JOURNAL_COLLAPSE(UNIT_ID NUMBER(38), ACCOUNT_ID NUMBER(38), "
                      "DATE_TIME DATE, STATUS NUMBER(38) NOT NULL, DURATION NUMBER(38) NOT NULL, "
                      "VOLTAGE NUMBER(38) NOT NULL, CONSTRAINT PK_JOURNAL_COLLAPSE PRIMARY KEY "
                      "(UNIT_ID, ACCOUNT_ID, DATE_TIME))",
                      "INSERT INTO JOURNAL_COLLAPSE VALUES(1, 1, SYSDATE, 0, 0, 0)",
                      "INSERT INTO JOURNAL_COLLAPSE VALUES(2, 1, SYSDATE, 0, 0, 0)"});

    testing::SettingsFile settings;
    settings.write({{Setting::DataSource, QString::fromStdString(database.path().string())},
                    {Setting::User, QString::fromStdString(database.user())},
                    {Setting::Remember, QStringLiteral("0")}});
    std::ostringstream out;
    std::ostringstream err;
    std::unique_ptr<upgrade::Connection> connection;
    std::unique_ptr<testing::CountingConnection> counted; // outlives the console's connection
    const ConsoleUpgrade program({
        .store = settings.store(),
        .opener = [&](const std::string& connectionString) -> std::unique_ptr<upgrade::Connection> {
            connection = provider::openConnection(connectionString);
            counted = std::make_unique<testing::CountingConnection>(*connection);
            return std::make_unique<testing::CountingConnection>(*counted);
        },
        .run = schema::UpgradeRun::full(provider::openPrivateDatabase),
        .environmentPassword = [] { return std::optional(QString::fromStdString(password)); },
        .terminalPassword = [] { return std::nullopt; },
        .out = out,
        .err = err,
        .openPrivateDatabase = provider::openPrivateDatabase,
    });
    EXPECT_EQ(program.run({QStringLiteral("dbupdate-cli"), QStringLiteral("--plan"),
                           QStringLiteral("--format"), QStringLiteral("json")}),
              0)
        << err.str();
    ASSERT_TRUE(counted);
    // The run lock, then the plan's bounded reads: the counts come with them.
    EXPECT_LE(counted->statements, upgrade::SchemaCopy::maxQueries + 1);
    std::map<QString, QJsonObject> byCaption;
    for (const QJsonObject& line : jsonLines(out.str()))
        if (line.contains(QStringLiteral("caption"))) {
            EXPECT_TRUE(line.contains(QStringLiteral("change"))) << out.str();
            byCaption[line.value(QStringLiteral("caption")).toString()] = line;
        }
    const struct {
        const char* caption;
        const char* change;
        int rows;
    } expected[] = {
        {"Исправление типа в таблице \"Unit_Power\"", "rows", 3},    // every row of the table
        {"Исправление типа в таблице \"Profile_Power\"", "rows", 0}, // a table the run creates
        {"Изменение PK таблицы \"Journal_Collapse\"", "index", 2},   // the key's new index
        {"Уникальный индекс таблицы \"Database_Info\"", "index", 0}, // over a new table
        {"Исправление типа ВТК 560.12", "rows", 1},                  // one reference row
        {"Заполнение таблицы \"Database_Info\"", "rows", 1},         // the identity row
        {"Создание таблицы \"Journal_Correct\"", "dictionary", 0},
        {"Добавление поля \"n_bytes\" в таблицу \"Uspd_work\"", "dictionary", 0},
        {"Увеличение поля fio  таблицы \"Tenant\"", "dictionary", 0},
    };
    for (const auto& step : expected) {
        SCOPED_TRACE(step.caption);
        const auto found = byCaption.find(QString::fromUtf8(step.caption));
        ASSERT_NE(found, byCaption.end()) << out.str();
        EXPECT_EQ(found->second.value(QStringLiteral("change")).toString(),
                  QString::fromLatin1(step.change));
        EXPECT_EQ(found->second.value(QStringLiteral("rows")), QJsonValue(step.rows));
    }
}

TEST(Plan, ShowsAsTheRunDoesAChangeAnsweredWithSuccessThatDidNotTakeEffect) {
    testing::TestDatabase database("APP", password);
    loadDemo(database);
    const std::set<std::string> unmade = {"ALTER TABLE UNIT ADD TYPE_REPORT NVARCHAR2(20)"};
    const Output plan = runConsole(database, {"--plan"}, unmade);
    const Output run = runConsole(database, {}, unmade);
    EXPECT_EQ(plan.out, run.out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Добавление поля \"type_report\" в таблицу \"Unit\"\tошибка: " +
                           std::string(upgrade::changeWithoutEffect) + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Ошибок: 1."), std::string::npos) << run.out;
}

// A run that finds nothing to do over a server decides so on a copy, from a few reads; over
// an embedded database it probes, also through the connections the tests wrap around it.
TEST(Plan, IsHeldAgainstARunThatProbesTheEmbeddedDatabase) {
    testing::TestDatabase database("APP", password);
    loadDemo(database);
    runSteps(database, schema::runFullUpgrade);
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.txt"));
    const Output run = runConsole(database, {"--trace", trace});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(lines(trace).size(), std::size_t{upgrade::SchemaCopy::maxQueries + 2});
}

TEST(Plan, NamesTheInvalidObjectsAtTheEndOfTheRunAsThePlanDoes) {
    testing::TestDatabase database("APP", password);
    std::find_if(states.begin(), states.end(), [](const State& state) {
        return std::string(state.name).find("whose trigger a changed key column left invalid") !=
               std::string::npos;
    })->build(database);
    const Output plan = runConsole(database, {"--plan"});
    const Output run = runConsole(database, {});
    EXPECT_EQ(plan.err, run.err);
    EXPECT_NE(run.err.find("недействительными объекты схемы: TRIGGER TRIGGER_UNIT_ATTENTION\n"),
              std::string::npos)
        << run.err;
}

TEST(Plan, WrongFormatOrTraceFileStopsBeforeSignIn) {
    testing::TestDatabase database("APP", password);
    EXPECT_EQ(runConsole(database, {"--format", "xml"}).status, 2);
    EXPECT_EQ(runConsole(database, {"--trace", "/nonexistent/folder/trace.txt"}).status, 2);
}

} // namespace
} // namespace dbupdate::cli
