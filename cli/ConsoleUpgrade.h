// dbupdate-cli: the same sign-in settings and run as the window, for terminals and scripts.
#pragma once

#include "schema/UpgradeRun.h"
#include "settings/ConnectionOpener.h"
#include "settings/RunHistory.h"
#include "settings/SettingsStore.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace dbupdate::cli {

enum ExitStatus : int {
    NoStepFailed = 0,
    SomeStepFailed = 1,
    RunStopped = 2, // also a command line that cannot be understood
    SignInFailed = 3,
};

// Opens an empty private database with one schema of the given user, for a plan.
using PrivateDatabaseOpener =
    std::function<std::unique_ptr<upgrade::Connection>(const std::string& user)>;

struct ConsoleParts {
    const settings::SettingsStore& store; // read only, never written
    settings::ConnectionOpener opener;
    schema::UpgradeRun run;
    // DBUPDATE_PASSWORD when it is set: read when needed, so its one copy is the one wiped.
    std::function<std::optional<QString>()> environmentPassword;
    std::function<std::optional<QString>()> terminalPassword;
    std::ostream& out;
    std::ostream& err;
    PrivateDatabaseOpener openPrivateDatabase = {}; // needed for --plan
    bool errIsTerminal = false;                     // progress is then one line kept up to date
    // Called once signed in, just before the run: from then on Ctrl-C and SIGTERM turn the
    // flag it returns true, and the run stops before its next step. None: never stopped.
    std::function<const std::atomic<bool>*()> stopOnInterrupt = {};
};

class ConsoleUpgrade {
public:
    explicit ConsoleUpgrade(ConsoleParts parts) : parts_(std::move(parts)) {}

    // `arguments` include the program name first. Returns the exit status. A run that got as
    // far as reading the settings is appended to the run history beside them.
    int run(const QStringList& arguments) const;

private:
    int runRecorded(const QStringList& arguments, settings::RunRecord& record) const;

    ConsoleParts parts_;
};

} // namespace dbupdate::cli
