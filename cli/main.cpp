// dbupdate-cli: brings the database up to the current schema version from a terminal or script.
#include "ConsoleUpgrade.h"
#include "TerminalPassword.h"
#include "platform/BrokenPipe.h"
#include "platform/ProcessSecrecy.h"
#include "platform/StopRequest.h"
#include "platform/Terminal.h"
#include "provider/ConnectionFactory.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char* argv[]) {
    dbupdate::platform::keepSecretsOutOfCoreDumps();
    // A reader that goes away (`| head`) must not stop the upgrade half-way: what cannot be
    // printed is dropped, and the exit status still tells the outcome.
    dbupdate::platform::ignoreBrokenPipe();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dbupdate-cli"));
    const auto store = dbupdate::settings::SettingsStore::forCurrentUser();
    const dbupdate::cli::ConsoleUpgrade program({
        .store = store,
        .opener = dbupdate::provider::openConnection,
        .run = dbupdate::schema::UpgradeRun::full(dbupdate::provider::openPrivateDatabase),
        .environmentPassword = []() -> std::optional<QString> {
            if (!qEnvironmentVariableIsSet("DBUPDATE_PASSWORD"))
                return std::nullopt;
            return qEnvironmentVariable("DBUPDATE_PASSWORD");
        },
        .terminalPassword = [] { return dbupdate::cli::readTerminalPassword(std::cerr); },
        .out = std::cout,
        .err = std::cerr,
        .openPrivateDatabase = dbupdate::provider::openPrivateDatabase,
        .errIsTerminal = dbupdate::platform::standardErrorIsTerminal(),
        .stopOnInterrupt =
            [] {
                static std::atomic<bool> stopRequested = false;
                dbupdate::platform::stopOnInterrupt(
                    stopRequested, "dbupdate-cli: stopping after the step being done (Ctrl-C "
                                   "again ends at once)\n");
                return &stopRequested;
            },
    });
    return program.run(QCoreApplication::arguments());
}
