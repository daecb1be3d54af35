// Runs dbupdate-cli in-process against a test database: its settings, password and openers
// given, its output and exit status collected.
#pragma once

#include "cli/ConsoleUpgrade.h"
#include "provider/ConnectionFactory.h"
#include "tests/support/TestDatabase.h"

#include <QStringList>
#include <string>

namespace dbupdate::testing {

struct ConsoleOutput {
    int status = -1;
    std::string out;
    std::string err;
};

struct ConsoleSetup {
    settings::ConnectionOpener opener = provider::openConnection;
    cli::PrivateDatabaseOpener openCopy = provider::openPrivateDatabase;
    // Whether the run, too, may decide on a private copy whether it has anything to do, as
    // the shipped console does.
    bool runMayUseCopy = false;
};

// The settings name the database and its user, with no remembered password; `password`
// comes as DBUPDATE_PASSWORD would. `options` follow the program name.
ConsoleOutput runConsole(const TestDatabase& database, const std::string& password,
                         const QStringList& options, ConsoleSetup setup = {});

} // namespace dbupdate::testing
