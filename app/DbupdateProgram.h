// The program entry of dbupdate: the main window, the hidden credentials dialog, the loop.
#pragma once

#include "schema/UpgradeRun.h"
#include "settings/ConnectionOpener.h"
#include "settings/SettingsStore.h"

#include <QStringList>

namespace dbupdate::app {

class DbupdateProgram {
public:
    // `arguments` are the command-line arguments after the program name.
    DbupdateProgram(const settings::SettingsStore& store, settings::ConnectionOpener opener,
                    schema::UpgradeRun run, QStringList arguments)
        : store_(store), opener_(std::move(opener)), run_(std::move(run)),
          arguments_(std::move(arguments)) {}

    // Signs in, runs the message loop until the main window closes, and returns its status;
    // returns at once when the sign-in was cancelled.
    int exec() const;

private:
    const settings::SettingsStore& store_;
    settings::ConnectionOpener opener_;
    schema::UpgradeRun run_;
    QStringList arguments_;
};

} // namespace dbupdate::app
