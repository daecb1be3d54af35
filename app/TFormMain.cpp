// The main window.
#include "TFormMain.h"

#include "InstallArgument.h"
#include "connection/DialogCredentialsPrompt.h"
#include "connection/FormFont.h"
#include "connection/MessageBoxSignInMessages.h"
#include "connection/SignIn.h"
#include "upgrade/RunSummary.h"

#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace dbupdate::app {

namespace {

const QString caption = QStringLiteral("Обновление БД");

} // namespace

TFormMain::TFormMain(const connection::SettingsStore& store, connection::ConnectionOpener opener,
                     connection::UpgradeRun run, QStringList arguments, QWidget* parent)
    : QWidget(parent), store_(store), opener_(std::move(opener)), run_(std::move(run)),
      arguments_(std::move(arguments)) {
    setWindowTitle(caption);
    // A fixed, dialog-style frame on a normal top-level window, so it stays on the task bar.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(connection::formFont());
    setFixedSize(378, 312);

    ListStep = new StepList(this);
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
    connection::DialogCredentialsPrompt prompt(store_);
    connection::MessageBoxSignInMessages messages;
    connection::SignIn signIn(store_, prompt, messages, opener_);
    ADOConnection = signIn.login();
    user = signIn.user();
    if (!ADOConnection) {
        terminated_ = true;
        return;
    }
    Query1 = std::make_unique<upgrade::Query>(*ADOConnection);
}

void TFormMain::TimerStartTimer() {
    TimerStart->stop();
    try {
        const connection::RunCounts counts = run_.run(*Query1, *ListStep);
        good = counts.good;
        bad = counts.bad;
    } catch (const std::exception& error) {
        // The run stops here; the lines listed so far stay, and no summary is shown.
        QMessageBox::critical(this, caption, QString::fromUtf8(error.what()));
        return;
    }
    if (good + bad < 1 || hasInstallArgument(arguments_)) {
        close();
        return;
    }
    QMessageBox::information(this, caption, QString::fromStdString(upgrade::runSummary(good, bad)),
                             QMessageBox::Ok);
}

} // namespace dbupdate::app
