// The dbupdate-sql executable end to end, and the demo database it builds from its fixture.
#include "embedded/Database.h"
#include "embedded/ResultCursor.h"
#include "embedded/error/OracleError.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using dbupdate::embedded::Database;

const QString password = QStringLiteral("Tr0ub4dor;&-пароль");

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

enum class Input { Closed, LeftOpen };

// Runs the console and waits for it. With Input::LeftOpen standard input stays an open pipe,
// so a console that tried to read from it would hang and fail the wait.
Outcome runConsole(const QStringList& arguments, const std::optional<QString>& passwordVariable,
                   const QByteArray& input = {}, Input inputEnd = Input::Closed) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DBUPDATE_PASSWORD");
    if (passwordVariable)
        environment.insert("DBUPDATE_PASSWORD", *passwordVariable);
    QProcess console;
    console.setProcessEnvironment(environment);
    console.start(DBUPDATE_SQL_EXECUTABLE, arguments);
    if (!console.waitForStarted())
        return {};
    console.write(input);
    if (inputEnd == Input::Closed)
        console.closeWriteChannel();
    if (!console.waitForFinished(20000)) {
        console.kill();
        console.waitForFinished();
        ADD_FAILURE() << "dbupdate-sql " << arguments.join(' ').toStdString() << " did not finish";
        return {};
    }
    Outcome outcome;
    outcome.exitCode = console.exitStatus() == QProcess::NormalExit ? console.exitCode() : -1;
    outcome.out = QString::fromUtf8(console.readAllStandardOutput());
    outcome.err = QString::fromUtf8(console.readAllStandardError());
    return outcome;
}

std::string describe(const Outcome& outcome) {
    return "exit " + std::to_string(outcome.exitCode) + "\nstdout:\n" + outcome.out.toStdString() +
           "stderr:\n" + outcome.err.toStdString();
}

QString writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// A fresh database with the schema user APP created through the console.
class Console : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        database_ = folder_.filePath("test.db");
        const Outcome created = runConsole({"--create", database_}, std::nullopt);
        ASSERT_EQ(created.exitCode, 0) << describe(created);
        const Outcome user = runConsole({"--db", database_, "--create-user", "app"}, password);
        ASSERT_EQ(user.exitCode, 0) << describe(user);
        EXPECT_TRUE(created.out.isEmpty() && created.err.isEmpty() && user.out.isEmpty() &&
                    user.err.isEmpty())
            << describe(created) << describe(user);
    }

    Outcome runScript(const QByteArray& script, const QStringList& extra = {}) {
        const QString path = writeFile(folder_.filePath("script.sql"), script);
        return runConsole(QStringList{"--db", database_, "--user", "APP", "-f", path} + extra,
                          password);
    }

    QString scriptPath() const { return folder_.filePath("script.sql"); }

    QTemporaryDir folder_;
    QString database_;
};

TEST_F(Console, PrintsEachQueryAsHeaderAndTabSeparatedRows) {
    const Outcome outcome = runScript("CREATE TABLE T(ID NUMBER(38), NAME NVARCHAR2(20),\n"
                                      "  SEEN DATE);\n"
                                      "INSERT INTO T(ID, NAME, SEEN) VALUES (1, N'Навир;',\n"
                                      "  DATE '2024-01-31');\n"
                                      "INSERT INTO T(ID) VALUES (2);\n"
                                      "INSERT INTO T(ID, NAME) VALUES (3, N'a\tb\\c');\n"
                                      "-- a comment line\n"
                                      "select id, name, seen from t where id = 1;\n"
                                      "SELECT ID, NAME, SEEN FROM T WHERE ID = 2;\n"
                                      "SELECT NAME FROM T WHERE ID = 3;\n"
                                      "/* none such */ SELECT COUNT(*) FROM T WHERE ID = 4;\n");
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "ID\tNAME\tSEEN\n"
                           "1\tНавир;\t2024-01-31 00:00:00\n"
                           "ID\tNAME\tSEEN\n"
                           "2\t\t\n"
                           "NAME\n"
                           "a\\tb\\\\c\n"
                           "COUNT(*)\n"
                           "0\n");
}

TEST_F(Console, TriggerBlockEndedBySlashReachesTheServerWhole) {
    const Outcome outcome =
        runScript("CREATE TABLE T(ID NUMBER(38), CONSTRAINT PK_T PRIMARY KEY (ID));\n"
                  "CREATE SEQUENCE SEQ_T;\n"
                  "CREATE OR REPLACE TRIGGER TRIGGER_T BEFORE INSERT ON T FOR EACH ROW\n"
                  "BEGIN\n"
                  "  SELECT SEQ_T.NEXTVAL INTO :NEW.ID FROM DUAL;\n"
                  "END;\n"
                  "/\n"
                  "INSERT INTO T(ID) VALUES (0);\n"
                  "INSERT INTO T(ID) VALUES (0);\n"
                  "SELECT MAX(ID) FROM T;\n");
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    EXPECT_EQ(outcome.out, "MAX(ID)\n2\n") << describe(outcome);
}

TEST_F(Console, ErrorPrintsItsOraLineAndStopsTheScript) {
    const Outcome outcome = runScript("CREATE TABLE T(ID NUMBER(38));\n"
                                      "\n"
                                      "INSERT INTO MISSING(ID)\n"
                                      "  VALUES (1);\n"
                                      "INSERT INTO T(ID) VALUES (1);\n");
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_EQ(outcome.err, scriptPath() + ":3: ORA-00942: table or view does not exist\n");

    const Outcome after = runScript("SELECT COUNT(*) FROM T;\n");
    EXPECT_EQ(after.out, "COUNT(*)\n0\n") << "the statement after the error must not run";
}

// The end of a script commits, as SQL*Plus does at exit; a run stopped by an error rolls
// back what it had not committed, while its DDL stays committed.
TEST_F(Console, CommitsAtTheEndOfTheScriptAndNotWhenStopped) {
    const Outcome stopped = runScript("CREATE TABLE T(ID NUMBER(38));\n"
                                      "INSERT INTO T(ID) VALUES (1);\n"
                                      "INSERT INTO MISSING(ID) VALUES (2);\n");
    EXPECT_EQ(stopped.exitCode, 1) << describe(stopped);
    EXPECT_EQ(runScript("SELECT COUNT(*) FROM T;\n").out, "COUNT(*)\n0\n");

    const Outcome ended = runScript("INSERT INTO T(ID) VALUES (3);\n"
                                    "SAVEPOINT S;\n"
                                    "INSERT INTO T(ID) VALUES (4);\n"
                                    "ROLLBACK TO S;\n");
    EXPECT_EQ(ended.exitCode, 0) << describe(ended);
    EXPECT_EQ(runScript("SELECT ID FROM T;\n").out, "ID\n3\n");
}

TEST_F(Console, ContinueRunsTheRestAndStillFails) {
    const Outcome outcome = runScript("SELECT NOPE FROM DUAL;\n"
                                      "CREATE TABLE T(ID NUMBER(38));\n"
                                      "INSERT INTO T(ID) VALUES (7);\n"
                                      "CREATE TABLE T(ID NUMBER(38));\n"
                                      "SELECT ID FROM T;\n"
                                      "SELECT ID FROM T\n",
                                      {"--continue"});
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_EQ(outcome.out, "ID\n7\n");
    const QString script = scriptPath();
    EXPECT_EQ(outcome.err, script + ":1: ORA-00904: \"NOPE\": invalid identifier\n" + script +
                               ":4: ORA-00955: name is already used by an existing object\n" +
                               script + ":6: statement is not ended by \";\" or a \"/\" line\n");
}

TEST_F(Console, ReadsTheScriptFromStandardInput) {
    const Outcome outcome = runConsole({"--db", database_, "--user", "app"}, password,
                                       "SELECT USER FROM DUAL;\nSELECT X FROM DUAL;\n");
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_EQ(outcome.out, "USER\nAPP\n");
    EXPECT_EQ(outcome.err, "stdin:2: ORA-00904: \"X\": invalid identifier\n");
}

TEST_F(Console, RefusedLogonRunsNothingAndNeverShowsThePassword) {
    const QString wrong = QStringLiteral("wrong-Пароль-42");
    const QString script = writeFile(scriptPath(), "CREATE TABLE T(ID NUMBER(38));\n");
    const Outcome outcome = runConsole({"--db", database_, "--user", "APP", "-f", script}, wrong);
    EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
    EXPECT_EQ(outcome.err, "ORA-01017: invalid username/password; logon denied\n");
    EXPECT_FALSE(outcome.out.contains(wrong) || outcome.err.contains(wrong));

    const Outcome duplicate = runConsole({"--db", database_, "--create-user", "APP"}, password);
    EXPECT_EQ(duplicate.exitCode, 1) << describe(duplicate);
    EXPECT_TRUE(duplicate.err.startsWith("ORA-01920")) << describe(duplicate);
    EXPECT_FALSE(duplicate.out.contains(password) || duplicate.err.contains(password));

    const Outcome tables = runScript("SELECT COUNT(*) FROM user_tables;\n");
    EXPECT_EQ(tables.out, "COUNT(*)\n0\n");
}

TEST_F(Console, WithoutPasswordFailsAtOnce) {
    for (const QStringList& arguments :
         {QStringList{"--db", database_, "--user", "APP"},
          QStringList{"--db", database_, "--user", "APP", "-f", writeFile(scriptPath(), "")},
          QStringList{"--db", database_, "--create-user", "OTHER"}}) {
        const Outcome outcome = runConsole(arguments, std::nullopt, {}, Input::LeftOpen);
        EXPECT_EQ(outcome.exitCode, 2) << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("DBUPDATE_PASSWORD")) << describe(outcome);
    }
}

// Sign-in trims blanks and control characters around a password: such a user could never log on.
TEST_F(Console, CreateUserRefusesAPasswordNoSignInCouldUse) {
    const QString refused[] = {" lead", "trail ", "\ttab", "bell\x07",
                               "\x7f"
                               "del"};
    for (const QString& bad : refused) {
        const Outcome outcome = runConsole({"--db", database_, "--create-user", "OTHER"}, bad);
        EXPECT_EQ(outcome.exitCode, 2) << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("must not begin or end with a blank"))
            << describe(outcome);
    }
    const Outcome inner = runConsole({"--db", database_, "--create-user", "OTHER"}, "in ner");
    EXPECT_EQ(inner.exitCode, 0) << describe(inner);
    const QString script = writeFile(scriptPath(), "SELECT USER FROM DUAL;\n");
    const Outcome logon =
        runConsole({"--db", database_, "--user", "OTHER", "-f", script}, "in ner");
    EXPECT_EQ(logon.out, "USER\nOTHER\n") << describe(logon);
}

TEST(ConsoleUsage, RefusesWrongCallsBeforeTouchingAnything) {
    QTemporaryDir folder;
    const QString notDatabase = writeFile(folder.filePath("notes.txt"), "hello\n");
    const QString missing = folder.filePath("missing.db");
    const struct {
        const char* intent;
        QStringList arguments;
    } calls[] = {
        {"no action", {}},
        {"password on the command line", {"--db", missing, "--user", "A", "--password", "x"}},
        {"create with more", {"--create", missing, "--user", "A"}},
        {"database without user", {"--db", missing}},
        {"both user options", {"--db", missing, "--user", "A", "--create-user", "B"}},
        {"script with create-user", {"--db", missing, "--create-user", "A", "-f", notDatabase}},
        {"stray argument", {"--db", missing, "--user", "A", "extra"}},
        {"missing database", {"--db", missing, "--user", "A"}},
        {"not a database", {"--db", notDatabase, "--create-user", "A"}},
    };
    for (const auto& call : calls) {
        const Outcome outcome = runConsole(call.arguments, password, {}, Input::LeftOpen);
        EXPECT_EQ(outcome.exitCode, 2) << call.intent << '\n' << describe(outcome);
        EXPECT_TRUE(outcome.err.contains("--help")) << call.intent << '\n' << describe(outcome);
        EXPECT_FALSE(QFile::exists(missing)) << call.intent;
    }

    const Outcome again = runConsole({"--create", notDatabase}, std::nullopt);
    EXPECT_EQ(again.exitCode, 1) << "creating over an existing file must fail";
    QFile notes(notDatabase);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "hello\n");

    const Outcome help = runConsole({"--help"}, std::nullopt);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* topic :
         {"--create", "--create-user", "--user", "--continue", "DBUPDATE_PASSWORD", "\"/\"", "tab"})
        EXPECT_TRUE(help.out.contains(topic)) << topic;

    const Outcome version = runConsole({"--version"}, std::nullopt, {}, Input::LeftOpen);
    EXPECT_EQ(version.exitCode, 0);
    // The project's version is the schema's (a schema test ties the two).
    EXPECT_EQ(version.out, QStringLiteral("dbupdate-sql " DBUPDATE_PROJECT_VERSION
                                          " (schema version " DBUPDATE_PROJECT_VERSION ")\n"));
}

TEST(ConsoleUsage, SaysWhyAFileIsNoDatabaseItCanOpen) {
    QTemporaryDir folder;
    const QString good = folder.filePath("good.db");
    ASSERT_EQ(runConsole({"--create", good}, std::nullopt).exitCode, 0);
    const QString link = folder.filePath("link.db");
    QFile::link(good, link);
    QFile original(good);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QString truncated = writeFile(folder.filePath("short.db"), original.read(4096));
    const struct {
        QString file;
        const char* reason;
    } cases[] = {
        {folder.filePath("missing.db"), "does not exist (ORA-27037"},
        {link, "is a symbolic link or not a plain file (ORA-27041"},
        {truncated, "is a truncated or damaged embedded database (ORA-27047"},
        {writeFile(folder.filePath("notes.txt"), "hello\n"),
         "is not an embedded database (ORA-27048"},
    };
    for (const auto& each : cases) {
        const Outcome outcome =
            runConsole({"--db", each.file, "--user", "A"}, password, {}, Input::LeftOpen);
        EXPECT_EQ(outcome.exitCode, 2) << describe(outcome);
        EXPECT_TRUE(outcome.err.contains(each.reason)) << describe(outcome);
    }
}

// The demo database: the old layout the upgrade starts from, loaded by the console.
class DemoFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<QTemporaryDir>();
        const QString database = folder_->filePath("demo.db");
        loadOutcome_ = runConsole({"--create", database}, std::nullopt);
        if (loadOutcome_.exitCode == 0)
            loadOutcome_ = runConsole({"--db", database, "--create-user", "DEMO"}, password);
        if (loadOutcome_.exitCode == 0)
            loadOutcome_ = runConsole(
                {"--db", database, "--user", "DEMO", "-f", DBUPDATE_FIXTURES_DIR "/demo.sql"},
                password);
        if (loadOutcome_.exitCode == 0)
            session_ = Database::logon(database.toStdString(), "DEMO", password.toStdString());
    }
    static void TearDownTestSuite() {
        session_.reset();
        folder_.reset();
    }
    void SetUp() override { ASSERT_NE(session_, nullptr) << describe(loadOutcome_); }

    static std::vector<std::vector<std::string>> rows(const std::string& query) {
        std::vector<std::vector<std::string>> result;
        const auto cursor = session_->query(query);
        std::vector<std::optional<std::string>> row;
        while (cursor->fetch(row)) {
            result.emplace_back();
            for (const auto& field : row)
                result.back().push_back(field.value_or("NULL"));
        }
        return result;
    }
    static std::string single(const std::string& query) {
        const auto result = rows(query);
        return result.size() == 1 && result[0].size() == 1 ? result[0][0] : "not one value";
    }

    static inline std::unique_ptr<QTemporaryDir> folder_;
    static inline Outcome loadOutcome_;
    static inline std::unique_ptr<dbupdate::embedded::Session> session_;
};

TEST_F(DemoFixture, LoadsWithoutErrorAndHoldsExactlyThePreExistingTables) {
    EXPECT_EQ(loadOutcome_.err, "");
    std::set<std::string> tables;
    for (const auto& row : rows("SELECT TABLE_NAME FROM user_tables"))
        tables.insert(row.at(0));
    EXPECT_EQ(tables,
              (std::set<std::string>{"UNIT", "ACCOUNT", "TYPE_UNIT", "TYPE_TASK", "CTRL_DEVICE",
                                     "TRANSFORM_STATION", "SCHEDULE", "JURISTIC_SCHEDULE",
                                     "QUALITY", "UNIT_POWER", "TENANT", "GRAPHIC", "HOLIDAY",
                                     "TRANSFER", "PASSWORD", "TASK", "USPD_WORK"}));
}

TEST_F(DemoFixture, TablesReferredToHaveTheirKeys) {
    const struct {
        const char* table;
        const char* key;
    } keys[] = {{"UNIT", "UNIT_ID"},        {"ACCOUNT", "ACCOUNT_ID"},
                {"TYPE_UNIT", "TYPE_ID"},   {"TYPE_TASK", "TYPE_ID"},
                {"CTRL_DEVICE", "UNIT_ID"}, {"TRANSFORM_STATION", "TRANSFORM_ID"},
                {"UNIT_POWER", "UNIT_ID"}};
    for (const auto& key : keys) {
        const std::string constraint =
            single(std::string("SELECT CONSTRAINT_NAME FROM user_constraints WHERE "
                               "table_name = '") +
                   key.table + "' AND constraint_type = 'P'");
        EXPECT_EQ(rows("SELECT COLUMN_NAME FROM user_cons_columns WHERE constraint_name = '" +
                       constraint + "'"),
                  (std::vector<std::vector<std::string>>{{key.key}}))
            << key.table;
    }
}

TEST_F(DemoFixture, LacksEveryColumnTheUpgradeAdds) {
    const struct {
        const char* table;
        const char* column;
    } added[] = {
        {"UNIT", "TYPE_REPORT"},
        {"UNIT", "DATE_VERIFICATION"},
        {"UNIT", "VERSION"},
        {"UNIT", "DATE_SEANCE"},
        {"ACCOUNT", "ACCOUNT_STATE"},
        {"CTRL_DEVICE", "IP_PORT"},
        {"CTRL_DEVICE", "FIX_EMPTY"},
        {"CTRL_DEVICE", "ADDITIONAL"},
        {"SCHEDULE", "MINUTE"},
        {"SCHEDULE", "COMPUTER"},
        {"JURISTIC_SCHEDULE", "MINUTE"},
        {"QUALITY", "EXTREMUM"},
        {"QUALITY", "TIME_EXTREMUM"},
        {"TENANT", "E_MAIL"},
        {"GRAPHIC", "GEOBOUNDNW_LAT"},
        {"GRAPHIC", "GEOBOUNDNW_LNG"},
        {"GRAPHIC", "GEOBOUNDSE_LAT"},
        {"GRAPHIC", "GEOBOUNDSE_LNG"},
        {"GRAPHIC", "ZOOM"},
        {"HOLIDAY", "ID_DLMS"},
        {"TRANSFER", "ID_DLMS"},
        {"PASSWORD", "PASSWORD_H"},
        {"TASK", "LOGIN"},
        {"TRANSFORM_STATION", "PRIM"},
        {"USPD_WORK", "N_BYTES"},
        {"UNIT_POWER", "POWER_"},
    };
    for (const auto& column : added)
        EXPECT_EQ(single(std::string("SELECT COUNT(*) FROM user_tab_columns WHERE table_name = '") +
                         column.table + "' AND column_name = '" + column.column + "'"),
                  "0")
            << column.table << '.' << column.column;
}

TEST_F(DemoFixture, ColumnsTheUpgradeReadsOrWidensHaveTheirOldTypes) {
    const struct {
        const char* table;
        const char* column;
        std::vector<std::string> typeAndLengths; // DATA_TYPE, DATA_PRECISION, CHAR_LENGTH
    } columns[] = {
        {"UNIT_POWER", "POWER", {"NUMBER", "38", "0"}},
        {"TENANT", "FIO", {"NVARCHAR2", "NULL", "50"}},
        {"TENANT", "ACCOUNT", {"NVARCHAR2", "NULL", "20"}},
        {"CTRL_DEVICE", "VERSION", {"NVARCHAR2", "NULL", "6"}},
        {"TYPE_UNIT", "TYPE_ID", {"NUMBER", "38", "0"}},
        {"TYPE_UNIT", "NAME", {"NVARCHAR2", "NULL", "50"}},
        {"TYPE_UNIT", "POSSIBILITY", {"NUMBER", "38", "0"}},
        {"TYPE_TASK", "TYPE_ID", {"NUMBER", "38", "0"}},
        {"TYPE_TASK", "NAME", {"NVARCHAR2", "NULL", "50"}},
        {"TYPE_TASK", "ACCESS_", {"NUMBER", "38", "0"}},
    };
    for (const auto& column : columns)
        EXPECT_EQ(rows(std::string("SELECT DATA_TYPE, DATA_PRECISION, CHAR_LENGTH FROM "
                                   "user_tab_columns WHERE table_name = '") +
                       column.table + "' AND column_name = '" + column.column + "'"),
                  (std::vector<std::vector<std::string>>{column.typeAndLengths}))
            << column.table << '.' << column.column;
}

TEST_F(DemoFixture, HoldsReferenceRowsInTheirOldState) {
    EXPECT_EQ(single("SELECT name FROM type_unit WHERE type_id = 15"), "Навир 520.12");
    EXPECT_NE(single("SELECT possibility FROM type_unit WHERE type_id = 1"), "24577");
    EXPECT_NE(single("SELECT COUNT(*) FROM type_task"), "0");
    EXPECT_NE(single("SELECT COUNT(*) FROM unit_power"), "0");
    EXPECT_NE(single("SELECT COUNT(*) FROM tenant"), "0");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
