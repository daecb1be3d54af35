// The main window: signs in while it is created, then runs the upgrade once and ends the run
// with a summary or by closing.
#pragma once

#include "StepList.h"
#include "connection/ConnectionOpener.h"
#include "connection/SettingsStore.h"
#include "connection/UpgradeRun.h"
#include "upgrade/Query.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>

class QTimer;

namespace dbupdate::app {

class TFormMain : public QWidget {
    Q_OBJECT

public:
    // `arguments` are the command-line arguments after the program name.
    TFormMain(const connection::SettingsStore& store, connection::ConnectionOpener opener,
              connection::UpgradeRun run, QStringList arguments, QWidget* parent = nullptr);
    ~TFormMain() override;

    // True when the operator cancelled the sign-in: the program ends without a run.
    bool terminated() const { return terminated_; }

private:
    void FormCreate();
    void Login();
    void TimerStartTimer();

    StepList* ListStep; // a Qt child of the window
    std::unique_ptr<upgrade::Connection> ADOConnection;
    std::unique_ptr<upgrade::Query> Query1; // declared after ADOConnection: it uses it
    QTimer* TimerStart;                     // a Qt child of the window
    std::int32_t good = 0;
    std::int32_t bad = 0;
    QString user;

    const connection::SettingsStore& store_;
    connection::ConnectionOpener opener_;
    connection::UpgradeRun run_;
    QStringList arguments_;
    bool terminated_ = false;
};

} // namespace dbupdate::app
