// Runs dbupdate-cli in-process against a test database and collects what it prints.
#include "ConsoleRun.h"

#include "schema/UpgradeRun.h"
#include "tests/settings/support/SettingsFile.h"

#include <sstream>

namespace dbupdate::testing {

ConsoleOutput runConsole(const TestDatabase& database, const std::string& password,
                         const QStringList& options, ConsoleSetup setup) {
    using settings::Setting;
    SettingsFile settings;
    settings.write({{Setting::DataSource, QString::fromStdString(database.path().string())},
                    {Setting::User, QString::fromStdString(database.user())},
                    {Setting::Remember, QStringLiteral("0")}});
    std::ostringstream out;
    std::ostringstream err;
    const cli::ConsoleUpgrade program({
        .store = settings.store(),
        .opener = std::move(setup.opener),
        .run = setup.runMayUseCopy ? schema::UpgradeRun::full(setup.openCopy)
                                   : schema::UpgradeRun::full(),
        .environmentPassword = [&] { return std::optional(QString::fromStdString(password)); },
        .terminalPassword = [] { return std::nullopt; },
        .out = out,
        .err = err,
        .openPrivateDatabase = setup.openCopy,
    });
    const int status = program.run(QStringList{QStringLiteral("dbupdate-cli")} + options);
    return {status, out.str(), err.str()};
}

} // namespace dbupdate::testing
