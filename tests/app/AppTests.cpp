// dbupdate from start to end: sign-in, the run, and how it ends, through the real widgets.
#include "app/DbupdateProgram.h"
#include "app/InstallArgument.h"
#include "app/TFormMain.h"
#include "gui/StepList.h"
#include "provider/ConnectionFactory.h"
#include "schema/TypeCorrections.h"
#include "settings/RunHistory.h"
#include "tests/gui/support/ModalAnswerer.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/settings/support/GatedConnection.h"
#include "tests/settings/support/QtPrinting.h"
#include "tests/settings/support/ScriptedOpener.h"
#include "tests/settings/support/ScriptedRun.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <gtest/gtest.h>

namespace dbupdate::app {
namespace {

using gui::StepList;
using settings::Setting;
using settings::SettingValues;
using testing::ModalAnswerer;
using testing::screenshot;
using testing::ScriptedOpener;
using testing::ScriptedRun;
using testing::ScriptedStep;
using testing::SettingsFile;
using testing::StepOutcome;

const QString credentialsTitle = QStringLiteral("Подключение к БД");
const QString wrongCredentials =
    QStringLiteral("Ошибка подключения к БД | Неверное имя пользователя или пароль!");

QString summaryBox(const char* text) {
    return QStringLiteral("Обновление БД | ") + QString::fromUtf8(text);
}

const SettingValues remembered = {{Setting::Remember, QStringLiteral("1")},
                                  {Setting::Password, QStringLiteral("good")},
                                  {Setting::User, QStringLiteral("scott")},
                                  {Setting::DataSource, QStringLiteral("orcl")}};

TFormMain* visibleMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TFormMain*>(window); form && form->isVisible())
            return form;
    return nullptr;
}

QStringList linesOf(TFormMain& form) {
    auto* list = form.findChild<StepList*>(QStringLiteral("ListStep"));
    QStringList lines;
    for (int row = 0; row < list->rowCount(); ++row)
        lines << list->item(row, 0)->text() + QLatin1Char('\t') +
                     (list->item(row, 1) ? list->item(row, 1)->text() : QString());
    return lines;
}

// Checks a message box's icon, then clicks its OK.
ModalAnswerer::Answer okWithIcon(QMessageBox::Icon icon) {
    return [icon](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), icon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        testing::clickOk()(modal);
    };
}

struct Scenario {
    SettingValues stored = remembered;
    std::vector<ModalAnswerer::Answer> answers = {};
    std::vector<ScriptedStep> steps = {};
    QStringList arguments = {};
    settings::ConnectionOpener opener = {}; // a ScriptedOpener accepting "good" when empty
    std::optional<schema::UpgradeRun> run = {};
    // Runs on the test's thread every few milliseconds while the program runs.
    std::function<void()> watch = {};
    // Runs once the settings are written, before the program starts.
    std::function<void()> beforeStart = {};
};

struct Ending {
    QStringList seen;
    bool windowStayedOpen = false;
    QStringList lines; // of the window that stayed open
    int runs = 0;
    std::vector<testing::ConnectionValues> attempts;
    int status = -1;
};

Ending runProgram(const SettingsFile& file, Scenario scenario) {
    file.write(scenario.stored);
    if (scenario.beforeStart)
        scenario.beforeStart();
    ModalAnswerer answerer;
    for (auto& answer : scenario.answers)
        answerer.expect(std::move(answer));
    Ending ending;
    answerer.whenSettled([&ending] {
        if (TFormMain* form = visibleMainWindow())
            ending.lines = linesOf(*form);
    });
    answerer.settleOnlyWhen([] {
        TFormMain* form = visibleMainWindow();
        return !form || !form->running();
    });
    QTimer watcher;
    if (scenario.watch) {
        QObject::connect(&watcher, &QTimer::timeout, scenario.watch);
        watcher.start(5);
    }
    ScriptedOpener accepting("good");
    const ScriptedRun scripted(scenario.steps);
    const DbupdateProgram program(
        file.store(), scenario.opener ? scenario.opener : accepting.opener(),
        scenario.run ? *scenario.run : scripted.upgradeRun(), scenario.arguments);
    ending.status = program.exec();

    EXPECT_FALSE(answerer.timedOut);
    EXPECT_EQ(answerer.unexpected, QStringList());
    ending.seen = answerer.seen;
    ending.windowStayedOpen = answerer.leftWindowsOpen;
    ending.runs = scripted.runs();
    ending.attempts = accepting.attempts;
    return ending;
}

std::vector<ScriptedStep> successes(int count) {
    std::vector<ScriptedStep> steps;
    for (int i = 1; i <= count; ++i)
        steps.push_back({StepOutcome::Succeeds, "Шаг " + std::to_string(i)});
    return steps;
}

TEST(TFormMain, WindowAndListLayout) {
    SettingsFile file;
    file.write(remembered);
    ScriptedOpener accepting("good");
    const ScriptedRun nothing({});
    TFormMain form(file.store(), accepting.opener(), nothing.upgradeRun(), {});
    ASSERT_FALSE(form.terminated());

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Обновление БД"));
    EXPECT_EQ(form.size(), QSize(378, 312));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowType(), Qt::Dialog);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form.font().pixelSize(), 13);

    form.show();
    auto* list = form.findChild<StepList*>(QStringLiteral("ListStep"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->geometry(), QRect(0, 0, 378, 312));
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->columnWidth(0), 300);
    EXPECT_EQ(list->columnWidth(1), 50);
    EXPECT_TRUE(list->horizontalHeader()->isHidden());
    EXPECT_TRUE(list->verticalHeader()->isHidden());
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);

    auto* timer = form.findChild<QTimer*>(QStringLiteral("TimerStart"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 10);
    EXPECT_TRUE(timer->isActive()); // armed once the sign-in is done
}

TEST(InstallArgument, IsReadFromTheArgumentsTheProcessGotNotThoseQtLeaves) {
    const char* argv[] = {"dbupdate", "-title", "install", nullptr};
    int argc = 3;
    const QStringList arguments = processArguments(argc, argv);
    EXPECT_EQ(arguments, (QStringList{"-title", "install"}));
    EXPECT_TRUE(hasInstallArgument(arguments));
}

TEST(Dbupdate, CancelInAnyDialogEndsTheProgramBeforeAnyStep) {
    struct Case {
        const char* name;
        SettingValues stored;
        std::vector<ModalAnswerer::Answer> answers;
        QStringList seen;
        std::size_t attempts;
    };
    SettingValues askFirst = remembered;
    askFirst[Setting::Remember] = QStringLiteral("0");
    SettingValues stale = remembered;
    stale[Setting::Password] = QStringLiteral("stale");
    const std::vector<Case> cases = {
        {"first start: one attempt with nothing, then the dialog without a message",
         {},
         {testing::cancelDialog()},
         {credentialsTitle},
         1},
        {"\"0\": the dialog before any attempt",
         askFirst,
         {testing::cancelDialog()},
         {credentialsTitle},
         0},
        {"a stale remembered password: the message, then the dialog",
         stale,
         {okWithIcon(QMessageBox::Critical), testing::cancelDialog()},
         {wrongCredentials, credentialsTitle},
         1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SettingsFile file;
        const Ending ending = runProgram(
            file, {.stored = testCase.stored, .answers = testCase.answers, .steps = successes(1)});
        EXPECT_EQ(ending.seen, testCase.seen);
        EXPECT_EQ(ending.attempts.size(), testCase.attempts);
        EXPECT_EQ(ending.runs, 0);
        EXPECT_FALSE(ending.windowStayedOpen);
        EXPECT_EQ(ending.status, 3);
    }
}

TEST(Dbupdate, FirstStartTriesTheDefaultProviderWithEmptyCredentials) {
    SettingsFile file;
    const Ending ending = runProgram(file, {.stored = {}, .answers = {testing::cancelDialog()}});
    ASSERT_EQ(ending.attempts.size(), 1u);
    const testing::ConnectionValues expected = {
        {"provider", "MSDAORA.1"}, {"password", ""}, {"user id", ""}, {"data source", ""}};
    EXPECT_EQ(ending.attempts[0], expected);
    // The dialog and the hidden one leave settings that ask for the password next time.
    EXPECT_EQ(file.read().at(Setting::Remember), QStringLiteral("0"));
}

TEST(Dbupdate, StaleRememberedPasswordShowsTheFilledDialogThenRuns) {
    SettingsFile file;
    SettingValues stale = remembered;
    stale[Setting::Password] = QStringLiteral("stale");
    auto checkFilledThenType = [](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("EditDb"))->text(), "orcl");
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("EditUser"))->text(), "scott");
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword"))->text(), "stale");
        EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("CheckMemory"))->isChecked());
        testing::typeCredentials("orcl", "scott", "good", true)(dialog);
    };
    const Ending ending =
        runProgram(file, {.stored = stale,
                          .answers = {okWithIcon(QMessageBox::Critical), checkFilledThenType,
                                      okWithIcon(QMessageBox::Information)},
                          .steps = successes(1)});
    EXPECT_EQ(ending.seen, (QStringList{wrongCredentials, credentialsTitle,
                                        summaryBox("Обновление завершено. Успешно: 1. ")}));
    EXPECT_EQ(ending.attempts.size(), 2u);
    EXPECT_EQ(file.read().at(Setting::Password), QStringLiteral("good"));
    EXPECT_EQ(ending.status, 0);
}

// Through the real provider: the box keeps its text and adds the reason under it; the dialog
// after it shows the reason too. Neither shows the password.
TEST(Dbupdate, RefusedRememberedPasswordSaysWhyInTheBoxAndInTheDialog) {
    SettingsFile file;
    const testing::TestDatabase database("APP", "secret");
    const SettingValues refused = {
        {Setting::Remember, QStringLiteral("1")},
        {Setting::Password, QStringLiteral("denied")},
        {Setting::User, QStringLiteral("APP")},
        {Setting::DataSource, QString::fromStdString(database.path().string())}};
    const QString reason = QStringLiteral("Сервер отклонил имя пользователя или пароль.\n"
                                          "ORA-01017 (the message is withheld: it holds the "
                                          "password)");
    QString boxReason;
    QString dialogReason;
    auto readBox = [&](QWidget* modal) {
        boxReason =
            QTextDocumentFragment::fromHtml(qobject_cast<QMessageBox*>(modal)->informativeText())
                .toPlainText();
        okWithIcon(QMessageBox::Critical)(modal);
    };
    auto readDialog = [&](QWidget* dialog) {
        dialogReason = dialog->findChild<QLabel*>(QStringLiteral("LabelFailure"))->toolTip();
        testing::cancelDialog()(dialog);
    };
    const Ending ending = runProgram(
        file,
        {.stored = refused, .answers = {readBox, readDialog}, .opener = provider::openConnection});
    EXPECT_EQ(ending.seen, (QStringList{wrongCredentials, credentialsTitle}));
    EXPECT_EQ(boxReason, reason);
    EXPECT_EQ(dialogReason, reason);
    EXPECT_EQ(ending.status, 3);
}

// A remembered password in a settings file others can read is not used, and the dialog says
// why, not that the password was wrong; typing it in signs in and tightens the file.
TEST(Dbupdate, RefusedReadableSettingsFileIsExplainedInTheDialog) {
    SettingsFile file;
    auto openToOthers = [&] {
        QFile(file.store().location())
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                            QFile::ReadOther);
    };
    QString shown;
    QString whole;
    auto readThenType = [&](QWidget* dialog) {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("LabelFailure"));
        shown = label->isVisible() ? label->text() : QString();
        whole = label->toolTip();
        screenshot(dialog, "dialog-settings-file-readable-by-others");
        testing::typeCredentials("orcl", "scott", "good", true)(dialog);
    };
    const Ending ending = runProgram(
        file, {.stored = remembered, .answers = {readThenType}, .beforeStart = openToOthers});
    EXPECT_EQ(ending.seen, QStringList{credentialsTitle}) << "no wrong-password box";
    EXPECT_EQ(shown, QStringLiteral("Пароль не взят из настроек.")) << "whole, not cut short";
    EXPECT_TRUE(whole.contains(QStringLiteral("0600"))) << whole.toStdString();
    EXPECT_TRUE(whole.contains(QFileInfo(file.store().location()).absoluteFilePath()));
    ASSERT_EQ(ending.attempts.size(), 1u);
    EXPECT_EQ(ending.attempts[0].at("password"), "good");
    EXPECT_EQ(ending.status, 0);
    EXPECT_FALSE(QFileInfo(file.store().location()).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther));
}

// Nothing can be written where the settings go: the operator is told why, and what was typed
// still signs in (before, the dialog came back empty with no word, again and again).
TEST(Dbupdate, SettingsThatCannotBeWrittenAreToldAndTheTypedValuesSignIn) {
    SettingsFile file;
    file.makeUnwritable();
    QString told;
    auto readWarning = [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            told = box->text();
        okWithIcon(QMessageBox::Warning)(modal);
    };
    const Ending ending =
        runProgram(file, {.stored = {},
                          .answers = {testing::typeCredentials("orcl", "scott", "good", true),
                                      readWarning, okWithIcon(QMessageBox::Information)},
                          .steps = successes(1)});
    ASSERT_EQ(ending.seen.size(), 3);
    EXPECT_EQ(ending.seen[0], credentialsTitle);
    EXPECT_EQ(ending.seen[2], summaryBox("Обновление завершено. Успешно: 1. "));
    EXPECT_TRUE(told.startsWith(
        QStringLiteral("Настройки подключения не сохранены: нет права записи в файл «")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("Для подключения используется то, что введено.")));
    ASSERT_EQ(ending.attempts.size(), 2u);
    EXPECT_EQ(ending.attempts[1].at("password"), "good");
    EXPECT_EQ(ending.attempts[1].at("user id"), "scott");
    EXPECT_EQ(ending.status, 0);
}

TEST(Dbupdate, TypedPasswordIsTrimmedToConnectAndRememberedAsTyped) {
    SettingsFile file;
    SettingValues askFirst = remembered;
    askFirst[Setting::Remember] = QStringLiteral("0");
    const Ending ending = runProgram(
        file, {.stored = askFirst,
               .answers = {testing::typeCredentials("orcl", "scott", "  good  ", true)}});
    ASSERT_EQ(ending.attempts.size(), 1u);
    EXPECT_EQ(ending.attempts[0].at("password"), "good");
    EXPECT_EQ(file.read().at(Setting::Password), QStringLiteral("  good  "));
    EXPECT_EQ(file.read().at(Setting::Remember), QStringLiteral("1"));
}

TEST(Dbupdate, EndOfTheRun) {
    struct Case {
        const char* name;
        std::vector<ScriptedStep> steps;
        QStringList arguments;
        QStringList seen; // empty: the window closes by itself, silently
    };
    const std::vector<ScriptedStep> mixed = {{StepOutcome::Succeeds, "Первый"},
                                             {StepOutcome::Fails, "Второй"},
                                             {StepOutcome::Succeeds, "Третий"},
                                             {StepOutcome::Succeeds, "Четвёртый"}};
    const std::vector<ScriptedStep> failures = {{StepOutcome::Fails, "Первый"},
                                                {StepOutcome::Fails, "Второй"}};
    const QString five = summaryBox("Обновление завершено. Успешно: 5. ");
    const std::vector<Case> cases = {
        {"nothing listed", {}, {}, {}},
        {"nothing listed, whatever the arguments", {}, {"/install", "x"}, {}},
        {"only successes", successes(5), {}, {five}},
        {"only failures", failures, {}, {summaryBox("Обновление завершено. Ошибок: 2. ")}},
        {"both, successes first",
         mixed,
         {},
         {summaryBox("Обновление завершено. Успешно: 3. Ошибок: 1. ")}},
        {"install", successes(5), {"install"}, {}},
        {"INSTALL", successes(5), {"INSTALL"}, {}},
        {"Install among others", successes(5), {"-x", "Install"}, {}},
        {"/install is not install", successes(5), {"/install"}, {five}},
        {"install=1 is not install", successes(5), {"install=1"}, {five}},
        {"dotted capital I is not install", successes(5), {QStringLiteral("İNSTALL")}, {five}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SettingsFile file;
        std::vector<ModalAnswerer::Answer> answers;
        if (!testCase.seen.isEmpty())
            answers.push_back(okWithIcon(QMessageBox::Information));
        const Ending ending = runProgram(
            file, {.answers = answers, .steps = testCase.steps, .arguments = testCase.arguments});
        EXPECT_EQ(ending.seen, testCase.seen);
        EXPECT_EQ(ending.windowStayedOpen, !testCase.seen.isEmpty());
        EXPECT_EQ(ending.runs, 1);
        const bool anyFailed =
            std::any_of(testCase.steps.begin(), testCase.steps.end(),
                        [](auto& step) { return step.outcome == StepOutcome::Fails; });
        EXPECT_EQ(ending.status, anyFailed ? 1 : 0);
        if (testCase.steps.size() == mixed.size()) {
            const QString failed = QStringLiteral("ошибка: ") + testing::scriptedFailure;
            EXPECT_EQ(ending.lines, (QStringList{"Первый\tOk", "Второй\t" + failed, "Третий\tOk",
                                                 "Четвёртый\tOk"}));
        }
    }
}

// A failed line is marked by an icon, weight and colour, and the summary box lists each failed
// step with its whole error in its details; the summary's own text stays as it was.
TEST(Dbupdate, FailedStepsAreMarkedAndTheirErrorsReadableInTheSummary) {
    SettingsFile file;
    QString details;
    bool marked = false;
    bool okRowPlain = false;
    auto readSummary = [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        details = box->detailedText();
        TFormMain* form = visibleMainWindow();
        ASSERT_NE(form, nullptr);
        auto* list = form->findChild<StepList*>(QStringLiteral("ListStep"));
        const QTableWidgetItem* failed = list->item(1, 0);
        marked = !failed->icon().isNull() && failed->font().bold() &&
                 list->item(1, 1)->font().bold() &&
                 failed->background().color() != list->item(0, 0)->background().color();
        okRowPlain = list->item(0, 0)->icon().isNull() && !list->item(0, 0)->font().bold();
        list->selectRow(1);
        screenshot(form, "failed-step-marked");
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                button->click(); // "Show Details..."
        screenshot(box, "summary-with-failed-step-details");
        okWithIcon(QMessageBox::Information)(modal);
    };
    const Ending ending = runProgram(file, {.answers = {readSummary},
                                            .steps = {{StepOutcome::Succeeds, "Первый"},
                                                      {StepOutcome::Fails, "Второй"},
                                                      {StepOutcome::Fails, "Третий"}}});
    EXPECT_EQ(ending.seen,
              (QStringList{summaryBox("Обновление завершено. Успешно: 1. Ошибок: 2. ")}));
    EXPECT_TRUE(marked);
    EXPECT_TRUE(okRowPlain);
    const QString failure = QStringLiteral("ошибка: ") + testing::scriptedFailure;
    EXPECT_EQ(details,
              QStringLiteral("Второй\n") + failure + QStringLiteral("\n\nТретий\n") + failure);
    EXPECT_EQ(ending.status, 1);

    // The run is in the history, as an "install" run that closes at once would be.
    const std::vector<QJsonObject> runs =
        settings::RunHistory::besideSettings(file.store()).last(10);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].value("program").toString(), QStringLiteral("dbupdate"));
    EXPECT_EQ(runs[0].value("user").toString(), QStringLiteral("scott"));
    EXPECT_EQ(runs[0].value("database").toString(), QStringLiteral("orcl"));
    EXPECT_EQ(runs[0].value("status").toInt(), 1);
    EXPECT_EQ(runs[0].value("lines").toArray().size(), 3);
    EXPECT_EQ(runs[0].value("lines").toArray()[2].toObject().value("outcome").toString(), failure);
    QFile history(settings::RunHistory::besideSettings(file.store()).location());
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_FALSE(history.readAll().contains(":\"good\"")) << "the password";

    SettingsFile installed;
    runProgram(installed, {.steps = {{StepOutcome::Fails, "Первый"}}, .arguments = {"install"}});
    const std::vector<QJsonObject> quiet =
        settings::RunHistory::besideSettings(installed.store()).last(10);
    ASSERT_EQ(quiet.size(), 1u);
    EXPECT_EQ(quiet[0].value("program").toString(), QStringLiteral("dbupdate install"));
    EXPECT_EQ(quiet[0].value("bad").toInt(), 1);
}

// With the database and user remembered the password field has the focus: typing it and Enter
// signs in. On a first start, with nothing stored, the dialog shows no error.
TEST(Dbupdate, TheDialogFocusesTheFirstEmptyFieldAndShowsNoErrorBeforeAnAttempt) {
    SettingsFile file;
    bool focusInPassword = false;
    auto typePasswordAndEnter = [&](QWidget* dialog) {
        QWidget* focused = dialog->focusWidget();
        focusInPassword = focused && focused->objectName() == QStringLiteral("EditPassword");
        screenshot(dialog, "dialog-focus-in-password");
        QTest::keyClicks(focused, QStringLiteral("good"));
        QTest::keyClick(focused, Qt::Key_Return);
    };
    const Ending ending =
        runProgram(file, {.stored = {{Setting::Remember, QStringLiteral("0")},
                                     {Setting::User, QStringLiteral("scott")},
                                     {Setting::DataSource, QStringLiteral("orcl")}},
                          .answers = {typePasswordAndEnter},
                          .steps = {}});
    EXPECT_TRUE(focusInPassword);
    ASSERT_EQ(ending.attempts.size(), 1u);
    EXPECT_EQ(ending.attempts[0].at("password"), "good");
    EXPECT_EQ(ending.status, 0);

    SettingsFile first;
    bool errorShown = true;
    bool focusInDb = false;
    auto look = [&](QWidget* dialog) {
        errorShown = dialog->findChild<QLabel*>(QStringLiteral("LabelFailure"))->isVisible();
        focusInDb = dialog->focusWidget() &&
                    dialog->focusWidget()->objectName() == QStringLiteral("EditDb");
        screenshot(dialog, "dialog-first-start-no-error");
        testing::cancelDialog()(dialog);
    };
    runProgram(first, {.stored = {}, .answers = {look}});
    EXPECT_FALSE(errorShown);
    EXPECT_TRUE(focusInDb);
}

TEST(Dbupdate, RunStoppedByAnErrorKeepsItsLinesAndShowsNoSummary) {
    SettingsFile file;
    const Ending ending = runProgram(
        file, {.answers = {okWithIcon(QMessageBox::Critical)},
               .steps = {{StepOutcome::Succeeds, "Первый"},
                         {StepOutcome::Fails, "Второй"},
                         {StepOutcome::StopsRun, "ORA-00942: table or view does not exist"},
                         {StepOutcome::Succeeds, "Не дошли"}}});
    // The box names the step being done; this one is an unlisted statement.
    EXPECT_EQ(ending.seen,
              QStringList{summaryBox("ORA-00942: table or view does not exist\n\nШаг: выполнение "
                                     "\"FAIL ORA-00942: table or view does not exist\"")});
    EXPECT_TRUE(ending.windowStayedOpen);
    EXPECT_EQ(ending.status, 2);
    EXPECT_EQ(ending.lines, (QStringList{"Первый\tOk", QStringLiteral("Второй\tошибка: ") +
                                                           testing::scriptedFailure}));
}

TEST(Dbupdate, PasswordWithConnectionStringSyntaxReachesTheIntendedDatabase) {
    const std::string password = ";Data Source=elsewhere";
    testing::TestDatabase database("APP", password);
    const QString path = QString::fromStdString(database.path().string());
    SettingsFile file;
    const schema::UpgradeRun createOneTable([](upgrade::Upgrade& upgrade) {
        upgrade.run(
            upgrade::TableProbe{"T_PROBE", "CREATE TABLE T_PROBE (ID NUMBER(10))", "T_Probe"});
    });
    const Ending ending = runProgram(
        file,
        {.stored = {{Setting::Remember, QStringLiteral("0")}},
         .answers = {testing::typeCredentials(path, "APP", QString::fromStdString(password), false),
                     okWithIcon(QMessageBox::Information)},
         .opener = provider::openConnection,
         .run = createOneTable});
    EXPECT_EQ(ending.seen.size(), 2);
    EXPECT_EQ(ending.lines, QStringList{"Создание таблицы \"T_Probe\"\tOk"});
    EXPECT_EQ(database.rows("SELECT COUNT(*) FROM user_tables WHERE table_name = 'T_PROBE'"),
              std::vector<std::string>{"1"});
}

} // namespace
} // namespace dbupdate::app

namespace dbupdate::app {
namespace {

schema::UpgradeRun probes(const std::vector<upgrade::Step>& steps) {
    return schema::UpgradeRun([steps](upgrade::Upgrade& upgrade) { upgrade.run(steps); });
}

upgrade::TableProbe tableProbe(const std::string& name) {
    return {name, "CREATE TABLE " + name + " (ID NUMBER(10))", name};
}

// The connection of `database`, gated.
settings::ConnectionOpener gatedOpener(const testing::TestDatabase& database, testing::Gate& gate) {
    return [&database, &gate](const std::string&) -> std::unique_ptr<upgrade::Connection> {
        return std::make_unique<testing::GatedConnection>(database.connect(), gate);
    };
}

TEST(Dbupdate, LinesAppearWhileTheRunGoesOnAndTheSummaryComesAtTheEnd) {
    testing::TestDatabase database;
    // The third step's statement waits until the test has looked at the window.
    testing::Gate gate("CREATE TABLE THIRD (ID NUMBER(10))");
    SettingsFile file;
    QStringList seenWhileRunning;
    bool runningThen = false;
    auto watch = [&] {
        TFormMain* form = visibleMainWindow();
        if (!form || !gate.waiting() || linesOf(*form).size() < 3)
            return;
        seenWhileRunning = linesOf(*form);
        runningThen = form->running();
        gate.release();
    };
    const Ending ending = runProgram(
        file, {.stored = {{Setting::Remember, QStringLiteral("")}},
               .answers = {okWithIcon(QMessageBox::Information)},
               .opener = gatedOpener(database, gate),
               .run = probes({tableProbe("FIRST"), tableProbe("SECOND"), tableProbe("THIRD")}),
               .watch = watch});
    EXPECT_TRUE(runningThen);
    // The line of the step being done shows before its outcome.
    EXPECT_EQ(seenWhileRunning,
              (QStringList{"Создание таблицы \"FIRST\"\tOk", "Создание таблицы \"SECOND\"\tOk",
                           "Создание таблицы \"THIRD\"\t"}));
    EXPECT_EQ(ending.seen, QStringList{summaryBox("Обновление завершено. Успешно: 3. ")});
    EXPECT_EQ(ending.lines.size(), 3);
    EXPECT_EQ(ending.status, 0);
}

// Keeps the window's lines at the moment it hides (the message loop ends right after).
class LinesWhenHidden : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            lines = linesOf(*static_cast<TFormMain*>(watched));
        return false;
    }
    QStringList lines;
};

TEST(Dbupdate, CloseDuringTheRunStopsAfterTheStepBeingDoneAndKeepsItsLines) {
    testing::TestDatabase database;
    database.execute({"CREATE TABLE UNIT_POWER(UNIT_ID NUMBER(38),POWER NUMBER(10,2))",
                      "INSERT INTO UNIT_POWER(UNIT_ID,POWER) VALUES(1,12.5)"});
    const upgrade::ColumnTypeCorrection correction =
        schema::powerTypeCorrection("UNIT_POWER", "Исправление типа в таблице \"Unit_Power\"");
    const std::vector<upgrade::Step> steps = {tableProbe("FIRST"), correction, tableProbe("LAST")};
    // Held inside the correction, right before its switch.
    testing::Gate gate(correction.retireColumnSql);
    SettingsFile file;
    bool closed = false;
    bool stayedOpenAfterClose = false;
    QString titleWhileTheStepRuns;
    LinesWhenHidden atTheEnd;
    auto watch = [&] {
        TFormMain* form = visibleMainWindow();
        if (closed || !form || !gate.waiting())
            return;
        closed = true;
        form->installEventFilter(&atTheEnd);
        form->close();
        stayedOpenAfterClose = form->isVisible();
        titleWhileTheStepRuns = form->windowTitle();
        screenshot(form, "close-requested-during-a-step");
        gate.release();
    };
    const Ending ending = runProgram(file, {.stored = {{Setting::Remember, QStringLiteral("")}},
                                            .opener = gatedOpener(database, gate),
                                            .run = probes(steps),
                                            .watch = watch});
    EXPECT_TRUE(stayedOpenAfterClose);
    EXPECT_EQ(titleWhileTheStepRuns,
              QStringLiteral("Обновление БД — остановка после текущего шага"));
    EXPECT_EQ(ending.seen, QStringList()); // no summary, no error
    EXPECT_FALSE(ending.windowStayedOpen);
    EXPECT_EQ(atTheEnd.lines, (QStringList{"Создание таблицы \"FIRST\"\tOk",
                                           "Исправление типа в таблице \"Unit_Power\"\tOk"}));
    EXPECT_EQ(ending.status, 2);
    // As after a completed step: the correction is whole, the next step never began.
    EXPECT_EQ(database.rows("SELECT column_name, data_type FROM user_tab_columns WHERE "
                            "table_name = 'UNIT_POWER' ORDER BY column_id"),
              (std::vector<std::string>{"UNIT_ID\tNUMBER", "POWER\tFLOAT"}));
    EXPECT_EQ(database.rows("SELECT power FROM unit_power"), std::vector<std::string>{"12.5"});
    EXPECT_EQ(database.rows("SELECT COUNT(*) FROM user_tables WHERE table_name = 'LAST'"),
              std::vector<std::string>{"0"});
}

} // namespace
} // namespace dbupdate::app
