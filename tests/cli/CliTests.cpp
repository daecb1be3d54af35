// dbupdate-cli: password sources, options, output and exit statuses.
#include "cli/ConsoleStepList.h"
#include "cli/ConsoleUpgrade.h"
#include "schema/ProgramVersion.h"
#include "tests/settings/support/QtPrinting.h"
#include "tests/settings/support/ScriptedOpener.h"
#include "tests/settings/support/ScriptedRun.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/ConnectError.h"
#include "upgrade/Upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace dbupdate::cli {
namespace {

using settings::Setting;
using settings::SettingValues;
using testing::ScriptedOpener;
using testing::ScriptedRun;
using testing::ScriptedStep;
using testing::SettingsFile;
using testing::StepOutcome;

const SettingValues askFirst = {{Setting::Remember, QStringLiteral("0")},
                                {Setting::User, QStringLiteral("scott")},
                                {Setting::DataSource, QStringLiteral("orcl")}};

struct Console {
    SettingValues stored = askFirst;
    std::optional<QString> environmentPassword = QStringLiteral("good");
    std::optional<QString> terminalPassword = std::nullopt;
    std::vector<ScriptedStep> steps = {};
    QStringList options = {};
    bool writeSettings = true; // false: the file stays as the test left it
};

struct Result {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<testing::ConnectionValues> attempts;
    int terminalAsked = 0;
    int runs = 0;
};

Result runConsole(const SettingsFile& file, const Console& console) {
    if (console.writeSettings)
        file.write(console.stored);
    ScriptedOpener accepting("good");
    const ScriptedRun run(console.steps);
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    const ConsoleUpgrade program({
        .store = file.store(),
        .opener = accepting.opener(),
        .run = run.upgradeRun(),
        .environmentPassword = [&] { return console.environmentPassword; },
        .terminalPassword =
            [&] {
                ++result.terminalAsked;
                return console.terminalPassword;
            },
        .out = out,
        .err = err,
    });
    result.status = program.run(QStringList{QStringLiteral("dbupdate-cli")} + console.options);
    result.out = out.str();
    result.err = err.str();
    result.attempts = accepting.attempts;
    result.runs = run.runs();
    return result;
}

TEST(ConsoleUpgrade, OutputAndExitStatus) {
    struct Case {
        const char* name;
        Console console;
        int status;
        std::string out;
        std::string errorPart; // empty: nothing on standard error
        int runs = 1;
    };
    const std::string failed = std::string("ошибка: ") + testing::scriptedFailure;
    const std::vector<Case> cases = {
        {"nothing listed", {}, 0, ConsoleStepList::upToDateLine() + "\n", ""},
        {"--version",
         {.options = {"--version"}},
         0,
         schema::versionLine("dbupdate-cli") + "\n",
         "",
         0},
        {"only successes",
         {.steps = {{StepOutcome::Succeeds, "Первый"}, {StepOutcome::Succeeds, "Второй"}}},
         0,
         "Первый\tOk\nВторой\tOk\nОбновление завершено. Успешно: 2. \n",
         ""},
        {"a failed step",
         {.steps = {{StepOutcome::Succeeds, "Первый"}, {StepOutcome::Fails, "Второй"}}},
         1,
         "Первый\tOk\nВторой\t" + failed + "\nОбновление завершено. Успешно: 1. Ошибок: 1. \n",
         ""},
        {"an error stops the run: lines so far, no summary",
         {.steps = {{StepOutcome::Fails, "Первый"},
                    {StepOutcome::StopsRun, "ORA-00942: table or view does not exist"},
                    {StepOutcome::Succeeds, "Не дошли"}}},
         2,
         "Первый\t" + failed + "\n",
         "ORA-00942: table or view does not exist"},
        {"sign-in fails",
         {.environmentPassword = QStringLiteral("wrong"),
          .steps = {{StepOutcome::Succeeds, "Первый"}}},
         3,
         "",
         "ORA-01017: invalid username/password; logon denied",
         0},
        {"no password from anywhere",
         {.environmentPassword = std::nullopt, .steps = {{StepOutcome::Succeeds, "Первый"}}},
         3,
         "",
         "DBUPDATE_PASSWORD",
         0},
        {"control characters in a listed text are shown, never obeyed",
         {.steps = {{StepOutcome::Succeeds, "Столбец \"x\nForged step\tOk\r\nY\x1b[2J\x7f\\n\""}}},
         0,
         "Столбец \"x\\nForged step\\tOk\\r\\nY\\x1b[2J\\x7f\\n\"\tOk\n"
         "Обновление завершено. Успешно: 1. \n",
         ""},
        {"an unknown option", {.options = {"--pasword=x"}}, 2, "", "pasword", 0},
        {"an argument", {.options = {"install"}}, 2, "", "install", 0},
        {"a lock wait that is no number", {.options = {"--lock-wait", "3s"}}, 2, "", "\"3s\"", 0},
        {"a negative lock wait", {.options = {"--lock-wait=-1"}}, 2, "", "\"-1\"", 0},
        {"a stored lock wait that is no number",
         {.stored = {{Setting::Remember, QStringLiteral("0")},
                     {Setting::LockWait, QStringLiteral("long")}}},
         2,
         "",
         "lock_wait",
         0},
        {"the option overrides a bad stored lock wait",
         {.stored = {{Setting::LockWait, QStringLiteral("long")}},
          .steps = {{StepOutcome::Succeeds, "Первый"}},
          .options = {"--lock-wait", "0"}},
         0,
         "Первый\tOk\nОбновление завершено. Успешно: 1. \n",
         ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SettingsFile file;
        const Result result = runConsole(file, testCase.console);
        EXPECT_EQ(result.status, testCase.status);
        EXPECT_EQ(result.out, testCase.out);
        if (testCase.errorPart.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(testCase.errorPart), std::string::npos) << result.err;
        }
        EXPECT_EQ(result.err.find("wrong"), std::string::npos) << "the password was shown";
        EXPECT_EQ(result.runs, testCase.runs);
    }
}

TEST(ConsoleUpgrade, PasswordSourcesInOrder) {
    struct Case {
        const char* name;
        SettingValues stored;
        std::optional<QString> environment;
        std::optional<QString> terminal;
        std::string used;
        int terminalAsked;
    };
    SettingValues rememberedStale = askFirst;
    rememberedStale[Setting::Remember] = QStringLiteral("1");
    rememberedStale[Setting::Password] = QStringLiteral("stale");
    SettingValues remembered = rememberedStale;
    remembered[Setting::Password] = QStringLiteral("good");
    SettingValues storedNotRemembered = askFirst;
    storedNotRemembered.erase(Setting::Remember);
    storedNotRemembered[Setting::Password] = QStringLiteral("stale");
    const std::vector<Case> cases = {
        {"the environment wins over a remembered one", rememberedStale, "good", "x", "good", 0},
        {"a remembered one without the environment", remembered, std::nullopt, "x", "good", 0},
        {"the terminal when \"Key\" is \"0\"", askFirst, std::nullopt, " good ", "good", 1},
        {"the terminal when \"Key\" is absent, though \"Pass\" holds one", storedNotRemembered,
         std::nullopt, "good", "good", 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SettingsFile file;
        const Result result = runConsole(file, {.stored = testCase.stored,
                                                .environmentPassword = testCase.environment,
                                                .terminalPassword = testCase.terminal});
        ASSERT_EQ(result.attempts.size(), 1u);
        EXPECT_EQ(result.attempts[0].at("password"), testCase.used);
        EXPECT_EQ(result.terminalAsked, testCase.terminalAsked);
        EXPECT_EQ(result.status, 0);
    }
}

// A settings file that gives no usable password is named for what is wrong with it, instead
// of a sign-in without a password; on a terminal the password is asked for then.
TEST(ConsoleUpgrade, SettingsWithoutAUsablePasswordSayWhy) {
    struct Case {
        const char* name;
        std::function<void(const QString& file)> spoil;
        std::optional<QString> terminal;
        int status;
        std::string errorPart;
    };
    SettingValues remembered = askFirst;
    remembered[Setting::Remember] = QStringLiteral("1");
    remembered[Setting::Password] = QStringLiteral("good");
    const auto writeRaw = [](const char* content) {
        return [content](const QString& file) {
            QFile raw(file);
            ASSERT_TRUE(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
            raw.write(content);
        };
    };
    const std::vector<Case> cases = {
        {"a remembered password in a file others can read",
         [](const QString& file) {
             QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadOther);
         },
         std::nullopt, 3, "other users can read the settings file (set its mode to 0600)"},
        {"the same on a terminal, which is asked",
         [](const QString& file) {
             QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadGroup);
         },
         QStringLiteral("good"), 0, ""},
        {"\"Key\" is \"1\" without a password", writeRaw("[General]\nKey=1\nUser=scott\nDB=orcl\n"),
         std::nullopt, 3, "\"Key\" is \"1\", but no password is remembered in the settings: "},
        {"a folder",
         [](const QString& file) {
             QFile::remove(file);
             QDir().mkpath(file);
         },
         std::nullopt, 3, "the settings file is a folder, so no settings were read: "},
        {"a file this user may not read",
         [](const QString& file) { QFile::setPermissions(file, {}); }, std::nullopt, 3,
         "the settings file cannot be read by this user"},
        {"garbage",
         writeRaw("\x7f"
                  "ELF\x02\x01[\x01\x00\xff\n\x10\x88"),
         std::nullopt, 3, "lines that are neither a section, a setting nor a comment"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SettingsFile file;
        file.write(remembered);
        const QString path = file.store().location();
        testCase.spoil(path);
        if (testCase.status == 3 && !QFileInfo(path).isDir() &&
            !QFileInfo(path).permissions().testFlag(QFile::ReadOwner) &&
            QFile(path).open(QIODevice::ReadOnly))
            continue; // a superuser reads a file of any mode
        const Result result = runConsole(file, {.environmentPassword = std::nullopt,
                                                .terminalPassword = testCase.terminal,
                                                .writeSettings = false});
        EXPECT_EQ(result.status, testCase.status) << result.err;
        if (testCase.status == 0) {
            ASSERT_EQ(result.attempts.size(), 1u);
            EXPECT_EQ(result.attempts[0].at("password"), "good");
        } else {
            EXPECT_TRUE(result.attempts.empty()) << "a sign-in was tried without a password";
            EXPECT_NE(result.err.find(testCase.errorPart), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(QDir::toNativeSeparators(path).toStdString()),
                      std::string::npos)
                << result.err;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST(ConsoleUpgrade, OptionsOverrideTheSettingsWhichAreNeverWritten) {
    SettingsFile file;
    SettingValues stored = askFirst;
    stored[Setting::Provider] = QStringLiteral("OraOLEDB.Oracle");
    file.write(stored);
    QFile settings(file.store().location());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    settings.close();

    const Result result =
        runConsole(file, {.stored = stored,
                          .steps = {{StepOutcome::Succeeds, "Первый"}},
                          .options = {"--db", "other", "--user=app", "--provider", "MSDAORA"}});
    ASSERT_EQ(result.attempts.size(), 1u);
    const testing::ConnectionValues expected = {{"provider", "MSDAORA"},
                                                {"password", "good"},
                                                {"user id", "app"},
                                                {"data source", "other"}};
    EXPECT_EQ(result.attempts[0], expected);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);
}

TEST(ConsoleUpgrade, SignInFailureNamesItsKindAndWhereItTried) {
    using upgrade::ConnectFailure;
    struct Case {
        ConnectFailure failure;
        std::string kind;
        std::string place;
    };
    const std::vector<Case> cases = {
        {ConnectFailure::FileMissing, "the database file is missing", "/srv/meters.db"},
        {ConnectFailure::NotADatabase, "the file is not a database", "/srv/meters.db"},
        {ConnectFailure::NoOracleRoute, "no Oracle ODBC driver", "\"/srv/meters.db\""},
        {ConnectFailure::CredentialsRefused, "refused the user name \"scott\"",
         "\"/srv/meters.db\""},
        {ConnectFailure::Other, "did not open", "\"/srv/meters.db\""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.kind);
        SettingsFile file;
        file.write(askFirst);
        std::ostringstream out;
        std::ostringstream err;
        const ScriptedRun run({{StepOutcome::Succeeds, "Первый"}});
        const ConsoleUpgrade program({
            .store = file.store(),
            .opener = [&](const std::string&) -> std::unique_ptr<upgrade::Connection> {
                throw upgrade::ConnectError(testCase.failure, "ORA-12345: the provider's words\n"
                                                              "and a second line");
            },
            .run = run.upgradeRun(),
            .environmentPassword = [] { return std::optional(QStringLiteral("hunter2")); },
            .terminalPassword = [] { return std::nullopt; },
            .out = out,
            .err = err,
        });
        EXPECT_EQ(program.run({"dbupdate-cli", "--db", "/srv/meters.db"}), 3);
        const std::string text = err.str();
        EXPECT_EQ(text.find("dbupdate-cli: sign-in failed: "), 0u) << text;
        EXPECT_NE(text.find(testCase.kind), std::string::npos) << text;
        EXPECT_NE(text.find(testCase.place), std::string::npos) << text;
        EXPECT_NE(text.find("ORA-12345: the provider's words and a second line\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("hunter2"), std::string::npos);
        EXPECT_EQ(run.runs(), 0);
    }
}

TEST(ConsoleUpgrade, JsonFailedStepsCarryTheirErrorCode) {
    SettingsFile file;
    const Result result = runConsole(
        file, {.steps = {{StepOutcome::Succeeds, "Первый"}, {StepOutcome::Fails, "Второй"}},
               .options = {"--format", "json"}});
    EXPECT_EQ(result.status, 1);
    std::istringstream lines(result.out);
    std::vector<QJsonObject> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_FALSE(objects[0].contains("code")) << "a step that went well has no code";
    EXPECT_EQ(objects[1].value("code").toString(), QStringLiteral("ORA-00955"));
}

TEST(ConsoleUpgrade, AStopRequestEndsTheStepBeingDoneAndStopsWithTwo) {
    for (const char* format : {"text", "json"}) {
        SCOPED_TRACE(format);
        SettingsFile file;
        file.write(askFirst);
        std::atomic<bool> stopRequested = false;
        const schema::UpgradeRun run([&](upgrade::Upgrade& upgrade) {
            upgrade.run(
                upgrade::ColumnProbe{"ABSENT UNTIL ALTER Первый", "ALTER Первый", "Первый"});
            // As a signal that comes while the first step is being done.
            stopRequested = true;
            upgrade.run(
                upgrade::ColumnProbe{"ABSENT UNTIL ALTER Не начат", "ALTER Не начат", "Не начат"});
        });
        ScriptedOpener accepting("good");
        std::ostringstream out;
        std::ostringstream err;
        const ConsoleUpgrade program({
            .store = file.store(),
            .opener = accepting.opener(),
            .run = run,
            .environmentPassword = [] { return std::optional(QStringLiteral("good")); },
            .terminalPassword = [] { return std::nullopt; },
            .out = out,
            .err = err,
            .stopOnInterrupt = [&] { return &stopRequested; },
        });
        EXPECT_EQ(program.run({"dbupdate-cli", "--format", format}), 2);
        const std::string stopped = "stopped before the next step; a new run completes the upgrade";
        EXPECT_EQ(err.str(), "dbupdate-cli: " + stopped + "\n");
        if (std::string(format) == "text")
            EXPECT_EQ(out.str(), "Первый\tOk\n");
        else
            EXPECT_EQ(out.str(), "{\"caption\":\"Первый\",\"failed\":false,\"outcome\":\"Ok\"}\n"
                                 "{\"stopped\":\"" +
                                     stopped + "\"}\n");
    }
}

TEST(ConsoleUpgrade, HelpTellsSourcesAndStatuses) {
    SettingsFile file;
    const Result result = runConsole(file, {.options = {"--help"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.attempts.empty());
    for (const char* part :
         {"--db", "--user", "--provider", "DBUPDATE_PASSWORD", "\"Key\" is \"1\"", "without echo",
          "Exit status", "  3  sign-in failed"})
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
}

// The built program against a real embedded database, configured as an operator would.
class ConsoleProgram : public ::testing::Test {
protected:
    struct Run {
        int status;
        QString out;
        QString err;
    };

    Run run(const std::optional<QString>& password, const QStringList& options = {}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configFolder());
        environment.remove(QStringLiteral("DBUPDATE_PASSWORD"));
        if (password)
            environment.insert(QStringLiteral("DBUPDATE_PASSWORD"), *password);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DBUPDATE_CLI_EXECUTABLE), options);
        process.closeWriteChannel(); // not a terminal: never prompts
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QByteArray settingsFileContent() const {
        QFile file(settings.store().location());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void SetUp() override {
        settings.write({{Setting::DataSource, QString::fromStdString(database.path().string())},
                        {Setting::User, QStringLiteral("APP")},
                        {Setting::Remember, QStringLiteral("0")}});
    }

    testing::TestDatabase database{"APP", "s3cret;pw"};
    SettingsFile settings;
};

TEST_F(ConsoleProgram, UpgradesAnOldLayoutOnceThenFindsNothingToDo) {
    database.executeScript(DBUPDATE_DEMO_SCRIPT);
    const QByteArray before = settingsFileContent();
    const Run first = run(QStringLiteral("s3cret;pw"));
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    QStringList lines = first.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.takeLast().startsWith(QStringLiteral("Обновление завершено. Успешно: ")));
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral("\tOk"))) << line.toStdString();

    const Run second = run(QStringLiteral("s3cret;pw"));
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, QString::fromStdString(ConsoleStepList::upToDateLine() + "\n"));
    EXPECT_EQ(settingsFileContent(), before);
    const Run plan = run(QStringLiteral("s3cret;pw"), {"--plan"});
    EXPECT_EQ(plan.out, second.out);
}

// The signal comes while the run waits for the run lock another session holds: once it has the
// lock, the run stops before its first step and leaves a state the next run completes; a
// second Ctrl-C ends the program at once.
TEST_F(ConsoleProgram, StopSignalsStopTheRunWithTwoAndASecondCtrlCEndsAtOnce) {
    database.executeScript(DBUPDATE_DEMO_SCRIPT);
    struct Case {
        std::vector<int> sent;
        bool endsAtOnce;
    };
    for (const Case& testCase :
         {Case{{SIGINT}, false}, Case{{SIGTERM}, false}, Case{{SIGINT, SIGINT}, true}}) {
        SCOPED_TRACE(testCase.sent.size() == 2         ? "SIGINT twice"
                     : testCase.sent.front() == SIGINT ? "SIGINT"
                                                       : "SIGTERM");
        auto holder = database.connect();
        ASSERT_TRUE(holder->lockForUpgrade(std::chrono::seconds(0)).held);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configFolder());
        environment.insert(QStringLiteral("DBUPDATE_PASSWORD"), QStringLiteral("s3cret;pw"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DBUPDATE_CLI_EXECUTABLE), QStringList{});
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForStarted());
        // Signed in and waiting for the lock well before its 5 seconds are over.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int signal : testCase.sent) {
            ::kill(pid_t(process.processId()), signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        holder.reset();
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (testCase.endsAtOnce) {
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        } else {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 2) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("a new run completes"))) << err.toStdString();
        }
        EXPECT_TRUE(err.contains(QStringLiteral("stopping after the step being done")))
            << err.toStdString();
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    }
    const Run next = run(QStringLiteral("s3cret;pw"));
    EXPECT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains(QStringLiteral("Обновление завершено")));
    const Run last = run(QStringLiteral("s3cret;pw"));
    EXPECT_EQ(last.out, QString::fromStdString(ConsoleStepList::upToDateLine() + "\n"));
}

TEST_F(ConsoleProgram, FailedStepExitsWithOne) {
    database.executeScript(DBUPDATE_DEMO_SCRIPT);
    // The name of a table the upgrade creates, taken by an object of another kind.
    database.execute({"CREATE SEQUENCE JOURNAL_CORRECT"});
    const Run result = run(QStringLiteral("s3cret;pw"));
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(
        QStringLiteral("Создание таблицы \"Journal_Correct\"\tошибка: ORA-00955")))
        << result.out.toStdString();
    // Later steps on that table fail too; the summary counts them all.
    EXPECT_TRUE(result.out.contains(QStringLiteral(". Ошибок: ")));
}

TEST_F(ConsoleProgram, EveryRunIsInTheHistoryWithoutThePasswordAndHistoryPrintsIt) {
    database.executeScript(DBUPDATE_DEMO_SCRIPT);
    database.execute({"CREATE SEQUENCE JOURNAL_CORRECT"});
    EXPECT_EQ(run(QStringLiteral("s3cret;pw")).status, 1);
    EXPECT_EQ(run(QStringLiteral("hunter2")).status, 3);

    const QString path =
        settings.configFolder() + QStringLiteral("/Kestrovia/Tillhaven-history.jsonl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_EQ(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(content.contains("s3cret")) << content.toStdString();
    EXPECT_FALSE(content.contains("hunter2")) << content.toStdString();
    const QList<QByteArray> records = content.trimmed().split('\n');
    ASSERT_EQ(records.size(), 2);
    const QJsonObject upgraded = QJsonDocument::fromJson(records[0]).object();
    EXPECT_EQ(upgraded.value("program").toString(), QStringLiteral("dbupdate-cli"));
    EXPECT_EQ(upgraded.value("user").toString(), QStringLiteral("APP"));
    EXPECT_EQ(upgraded.value("database").toString(),
              QString::fromStdString(database.path().string()));
    EXPECT_EQ(upgraded.value("status").toInt(), 1);
    EXPECT_GT(upgraded.value("bad").toInt(), 0);
    EXPECT_TRUE(upgraded.value("summary").toString().startsWith(QStringLiteral("Обновление")));
    EXPECT_TRUE(QJsonDocument(upgraded.value("lines").toArray())
                    .toJson()
                    .contains("Создание таблицы \\\"Journal_Correct\\\""));
    const QJsonObject refused = QJsonDocument::fromJson(records[1]).object();
    EXPECT_EQ(refused.value("status").toInt(), 3);
    EXPECT_TRUE(refused.value("stopped").toString().contains(QStringLiteral("ORA-01017")));

    const Run listed = run(std::nullopt, {"--history"});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("dbupdate-cli  APP@")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("status 1  Обновление завершено.")));
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("\tСоздание таблицы \"Journal_Correct\"\tошибка: ORA-00955")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("status 3  stopped: sign-in failed: ")));
    const Run lastOne = run(std::nullopt, {"--history", "1", "--format", "json"});
    EXPECT_EQ(lastOne.out.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(QJsonDocument::fromJson(lastOne.out.toUtf8()).object().value("status").toInt(), 3);
    EXPECT_EQ(run(std::nullopt, {"--history", "none"}).status, 2);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), content) << "listing the history is not a run";
}

TEST_F(ConsoleProgram, RunStoppedByAnErrorExitsWithTwo) {
    // Without the system's own tables the very first probe cannot run.
    const Run result = run(QStringLiteral("s3cret;pw"));
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains(QStringLiteral("ORA-00942"))) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains(QStringLiteral("Обновление завершено")));
}

TEST_F(ConsoleProgram, UpgradeHeldByAnotherRunStopsBeforeListingWithTwo) {
    database.executeScript(DBUPDATE_DEMO_SCRIPT);
    const auto holder = database.connect();
    ASSERT_TRUE(holder->lockForUpgrade(std::chrono::seconds(0)).held);
    const Run result = run(QStringLiteral("s3cret;pw"));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, QString());
    EXPECT_TRUE(result.err.contains(QStringLiteral("другая программа обновления")))
        << result.err.toStdString();
}

TEST_F(ConsoleProgram, SignInFailuresExitWithThreeAndNeverShowThePassword) {
    const Run wrong = run(QStringLiteral("hunter2"));
    EXPECT_EQ(wrong.status, 3);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("ORA-01017"))) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(QStringLiteral("hunter2")));
    EXPECT_EQ(wrong.out, QString());

    const Run none = run(std::nullopt);
    EXPECT_EQ(none.status, 3);
    EXPECT_TRUE(none.err.contains(QStringLiteral("DBUPDATE_PASSWORD")));

    // The reason is named, as the window names it, before the provider's message.
    const Run elsewhere = run(QStringLiteral("s3cret;pw"), {"--db", settings.configFolder()});
    EXPECT_EQ(elsewhere.status, 3);
    EXPECT_TRUE(elsewhere.err.contains(QStringLiteral("the database path is a folder")))
        << elsewhere.err.toStdString();
}

} // namespace
} // namespace dbupdate::cli

int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dbupdate-cli"));
    return RUN_ALL_TESTS();
}
