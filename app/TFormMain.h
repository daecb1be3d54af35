// The main window: signs in while it is created, then runs the upgrade once and ends the run
// with a summary or by closing.
#pragma once

#include "BackgroundRun.h"
#include "ExitStatus.h"
#include "gui/StepList.h"
#include "schema/UpgradeRun.h"
#include "settings/ConnectionOpener.h"
#include "settings/RunHistory.h"
#include "settings/SettingsStore.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>

class QCloseEvent;
class QTimer;

namespace dbupdate::app {

class TFormMain : public QWidget {
    Q_OBJECT

public:
    // `arguments` are the command-line arguments after the program name.
    TFormMain(const settings::SettingsStore& store, settings::ConnectionOpener opener,
              schema::UpgradeRun run, QStringList arguments, QWidget* parent = nullptr);
    ~TFormMain() override;

    // True when the operator cancelled the sign-in: the program ends without a run.
    bool terminated() const { return terminated_; }

    // True while the upgrade runs on its worker thread.
    bool running() const { return run_ && run_->running(); }

    // What the program returns once the window has closed.
    ExitStatus exitStatus() const { return exitStatus_; }

    // What the run did so far, for the run history; its status is the program's to set.
    const settings::RunRecord& runRecord() const { return record_; }

protected:
    // During the run, closing waits for the step being done and then closes.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void Login();
    void TimerStartTimer();
    void RunFinished(const RunOutcome& outcome);

    gui::StepList* ListStep; // a Qt child of the window
    // Opened at sign-in, handed to the run (whose worker owns the query object).
    std::unique_ptr<upgrade::Connection> ADOConnection;
    QTimer* TimerStart; // a Qt child of the window
    std::int32_t good = 0;
    std::int32_t bad = 0;
    QString user;

    const settings::SettingsStore& store_;
    settings::ConnectionOpener opener_;
    schema::UpgradeRun upgradeRun_;
    QStringList arguments_;
    bool terminated_ = false;
    bool closeRequested_ = false;
    ExitStatus exitStatus_ = NoStepFailed;
    settings::RunRecord record_;
    std::unique_ptr<settings::RecordingStepSink> recording_; // the list, kept in record_
    std::unique_ptr<BackgroundRun> run_; // last: its worker reports to the window
};

} // namespace dbupdate::app
