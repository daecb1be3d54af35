// dbupdate-cli: password sources, options, output and exit statuses.
#include "cli/ConsoleUpgrade.h"
#include "tests/settings/support/QtPrinting.h"
#include "tests/settings/support/ScriptedOpener.h"
#include "tests/settings/support/ScriptedRun.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sstream>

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
        {"nothing listed", {}, 0, "", ""},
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
    EXPECT_EQ(second.out, QString());
    EXPECT_EQ(settingsFileContent(), before);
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
    EXPECT_TRUE(elsewhere.err.contains(QStringLiteral("ведёт к папке")))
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
