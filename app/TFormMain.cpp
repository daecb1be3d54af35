// The main window.
#include "TFormMain.h"

#include "InstallArgument.h"
#include "gui/DialogCredentialsPrompt.h"
#include "gui/FormFont.h"
#include "gui/MessageBoxSignInMessages.h"
#include "settings/LockWaitSetting.h"
#include "settings/SecretWipe.h"
#include "settings/SignIn.h"
#include "upgrade/RunSummary.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

namespace dbupdate::app {

namespace {

const QString caption = QStringLiteral("Обновление БД");

} // namespace

TFormMain::TFormMain(const settings::SettingsStore& store, settings::ConnectionOpener opener,
                     schema::UpgradeRun run, QStringList arguments, QWidget* parent)
    : QWidget(parent), store_(store), opener_(std::move(opener)), upgradeRun_(std::move(run)),
      arguments_(std::move(arguments)) {
    setWindowTitle(caption);
    // A fixed dialog frame: a window manager offers a dialog no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(gui::formFont());
    setFixedSize(378, 312);

    ListStep = new gui::StepList(this);
    ListStep->setObjectName(QStringLiteral("ListStep"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListStep);

    TimerStart = new QTimer(this);
    TimerStart->setObjectName(QStringLiteral("TimerStart"));
    TimerStart->setInterval(10);
    connect(TimerStart, &QTimer::timeout, this, &TFormMain::TimerStartTimer);

    FormCreate();
}

TFormMain::~TFormMain() = default;

void TFormMain::FormCreate() {
    good = 0;
    bad = 0;
    Login();
    if (!terminated_)
        TimerStart->start();
}

void TFormMain::Login() {
    gui::DialogCredentialsPrompt prompt(store_);
    gui::MessageBoxSignInMessages messages;
    settings::SignIn signIn(store_, prompt, messages, opener_);
    ADOConnection = signIn.login();
    user = signIn.user();
    record_.program = hasInstallArgument(arguments_) ? QStringLiteral("dbupdate install")
                                                     : QStringLiteral("dbupdate");
    record_.user = user;
    record_.database = signIn.dataSource();
    if (!ADOConnection) {
        terminated_ = true;
        exitStatus_ = SignInCancelled;
        record_.stopped = "the sign-in was cancelled";
    }
}

void TFormMain::TimerStartTimer() {
    TimerStart->stop();
    settings::SettingValues stored = store_.read();
    std::optional<std::chrono::seconds> lockWait = settings::storedLockWait(stored);
    // What was read holds the remembered password too: wiped, not only let go.
    settings::wipeSecret(stored[settings::Setting::Password]);
    if (!lockWait) {
        ListStep->notice("Настройка lock_wait не является целым числом секунд от 0 до " +
                         std::to_string(settings::maxLockWaitSeconds) +
                         "; блокировки ожидаются 60 с");
        lockWait = upgrade::defaultLockWait;
    }
    run_ = std::make_unique<BackgroundRun>(std::move(ADOConnection), upgradeRun_, *lockWait);
    recording_ = std::make_unique<settings::RecordingStepSink>(*ListStep, record_);
    run_->start(*this, *recording_, [this](const RunOutcome& outcome) { RunFinished(outcome); });
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (!running()) {
        event->accept();
        return;
    }
    // The window stays, with its lines, until the step being done has ended.
    event->ignore();
    closeRequested_ = true;
    // Told at once: the step being done may take a while yet.
    setWindowTitle(caption + QStringLiteral(" — остановка после текущего шага"));
    setCursor(Qt::BusyCursor);
    run_->requestStop();
}

void TFormMain::RunFinished(const RunOutcome& outcome) {
    using Ending = RunOutcome::Ending;
    if (outcome.ending != Ending::Completed) {
        exitStatus_ = RunStopped;
        record_.stopped = outcome.ending == Ending::Stopped
                              ? std::string("the window was closed during the run")
                              : outcome.error;
        if (closeRequested_) {
            close();
            return;
        }
        // The lines listed so far stay, and no summary is shown.
        QString text = QString::fromUtf8(outcome.error);
        if (!outcome.stepName.empty())
            text += QStringLiteral("\n\nШаг: ") + QString::fromUtf8(outcome.stepName);
        QMessageBox::critical(this, caption, text);
        return;
    }
    good = outcome.counts.good;
    bad = outcome.counts.bad;
    exitStatus_ = bad > 0 ? SomeStepFailed : NoStepFailed;
    record_.good = good;
    record_.bad = bad;
    record_.summary = good + bad > 0 ? upgrade::runSummary(good, bad) : std::string();
    if (good + bad < 1 || hasInstallArgument(arguments_) || closeRequested_) {
        close();
        return;
    }
    QMessageBox box(QMessageBox::Information, caption,
                    QString::fromStdString(upgrade::runSummary(good, bad)), QMessageBox::Ok, this);
    // Every failed step with its whole error, readable and copyable without hovering.
    box.setDetailedText(ListStep->failedLinesText());
    box.exec();
}

} // namespace dbupdate::app
