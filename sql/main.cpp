// Entry of dbupdate-sql: creates embedded databases and users, and runs SQL scripts on them.
#include "ConsoleOutput.h"
#include "InteractiveConsole.h"
#include "LineEditor.h"
#include "PasswordPrompt.h"
#include "ScriptReader.h"
#include "ScriptRunner.h"
#include "embedded/Database.h"
#include "embedded/error/EngineError.h"
#include "embedded/error/OracleError.h"
#include "platform/JobControl.h"
#include "platform/ProcessSecrecy.h"
#include "platform/Terminal.h"
#include "provider/ConnectionString.h"
#include "schema/ProgramVersion.h"
#include "settings/SecretWipe.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace {

using dbupdate::embedded::Database;
using dbupdate::embedded::EngineError;
using dbupdate::embedded::ErrorKind;
using dbupdate::embedded::OracleError;
using dbupdate::settings::WipedOnExit;
using dbupdate::sql::PasswordPrompt;
using dbupdate::sql::ScriptReader;
using dbupdate::sql::ScriptRunner;

constexpr int exitSuccess = 0;
constexpr int exitRefused = 1;
constexpr int exitUsage = 2;

const char* const description = R"(A console for embedded dbupdate databases.

  dbupdate-sql --create DB
      Creates the empty database file DB, readable and writable by its owner only.
  dbupdate-sql --db DB --create-user NAME
      Adds the schema (user) NAME to DB; its password is asked twice.
  dbupdate-sql --db DB --user NAME [-f SCRIPT] [--continue]
      Logs in as NAME and runs the statements of SCRIPT, or of standard input. When
      standard input is a terminal and no SCRIPT is given, it is an interactive console.

Scripts: a statement ends with ";" at the end of a line; the ";" is not sent. A PL/SQL
block such as CREATE TRIGGER ... END; keeps its ";" and ends with a line holding only "/".
Blank lines and "--" comments are skipped; quoted text may hold ";", "/" and "--".

Output: each query prints a header line of column names, then one line per row, fields
separated by a tab. NULL prints as an empty field; a backslash, tab, line feed or carriage
return inside a value prints as \\, \t, \n or \r. Each error prints on standard error as
SCRIPT:LINE: followed by the server's ORA- line, LINE being where the statement starts.
The run stops at the first error unless --continue is given.

Transactions: changes stay uncommitted until COMMIT, as in any Oracle session; ROLLBACK
and SAVEPOINT work as there, and DDL commits before and after itself. The end of the
script commits what is still open, as SQL*Plus does at exit. A run stopped by an error,
or by an input error, rolls back what was not committed. While changes are uncommitted
the database's write lock is held: other sessions read the committed state and wait, up
to 10 seconds, to write (then ORA-00054).

Interactive console: prompts "SQL> " (and the line number inside a statement), with line
editing and a history kept in ~/.local/share/dbupdate/sql_history (owner-only; a statement
holding the word IDENTIFIED is never kept). An error is shown and the session goes on with
its transaction. Ctrl-C abandons the statement being typed, and cancels the one running
(ORA-01013: it is undone, and the session and its transaction go on).
Rows show in aligned columns under headings, followed by feedback ("2 rows selected.",
"1 row created."). Commands, each on a line of its own: EXIT or QUIT [COMMIT|ROLLBACK]
(commits by default, as does Ctrl-D); DESC[RIBE] [SCHEMA.]TABLE; @FILE and @@FILE (beside
the calling script) run a script the same way; SET FEEDBACK ON|OFF|N, SET HEADING ON|OFF,
SET LINESIZE N, SET NULL TEXT, SET TIMING ON|OFF; SPOOL FILE [CREATE|REPLACE|APPEND]
copies the output to FILE until SPOOL OFF.

Password: taken from the environment variable DBUPDATE_PASSWORD, or else asked without
echo when standard input is a terminal. It is never taken from the command line. With
neither, dbupdate-sql stops at once.

Exit status: 0 when everything succeeded; 1 when the database refused a statement, the
logon or the creation; 2 for a usage error (options, no password, unreadable script).)";

// A mistake in how the console was called; nothing was sent to the database.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::filesystem::path localPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// Why a file is no database the console can open, in words, before the engine's ORA- line.
std::string reasonNotOpened(const EngineError& error) {
    switch (error.kind()) {
    case ErrorKind::FileMissing:
        return "does not exist";
    case ErrorKind::FileOpen:
        return "is a symbolic link or not a plain file";
    case ErrorKind::FileTruncated:
        return "is a truncated or damaged embedded database";
    case ErrorKind::FileCreate:
        return "is in a folder that cannot be written";
    case ErrorKind::ReadOnlyDatabase:
        return "cannot be written";
    default:
        return "is not an embedded database";
    }
}

void requireDatabase(const std::filesystem::path& file) {
    try {
        Database::verify(file);
    } catch (const EngineError& error) {
        throw UsageError(file.string() + " " + reasonNotOpened(error) + " (" + error.what() + ")");
    }
}

int createUser(const std::filesystem::path& file, const std::string& user) {
    requireDatabase(file);
    std::string password = PasswordPrompt::obtain("Password for " + user + ": ", true);
    const WipedOnExit wiped(password);
    // Every sign-in trims these, so such a user could never log on.
    if (dbupdate::provider::passwordAsSent(password) != password)
        throw PasswordPrompt::Unavailable("the password must not begin or end with a blank or a "
                                          "control character: no sign-in could use it");
    Database::createUser(file, user, password);
    return exitSuccess;
}

// The history of statements typed, kept across sessions in the user's data folder.
std::optional<std::filesystem::path> historyFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        return std::nullopt;
    return localPath(folder) / "dbupdate" / "sql_history";
}

int runInteractive(dbupdate::embedded::Session& session) {
    // Ctrl-C cancels the statement running instead of ending the session and rolling back its
    // work. While a line is typed the editor reads Ctrl-C as a key.
    const dbupdate::platform::InterruptsForwarded interruptsCancel(
        [](void* running) noexcept {
            static_cast<dbupdate::embedded::Session*>(running)->cancel();
        },
        &session);
    dbupdate::sql::LineEditor editor(historyFile(), std::cerr);
    dbupdate::sql::ConsoleOutput output(std::cout);
    dbupdate::sql::InteractiveConsole console(session, output);
    return console.run(editor) == 0 ? exitSuccess : exitRefused;
}

// Reads standard input when `scriptName` is nullopt: on a terminal, as an interactive console.
int runScript(const std::filesystem::path& file, const std::string& user,
              const std::optional<QString>& scriptName, bool continueAfterError) {
    requireDatabase(file);
    std::ifstream scriptFile;
    if (scriptName) {
        const std::filesystem::path script = localPath(*scriptName);
        if (std::filesystem::is_directory(script))
            throw UsageError(script.string() + " is a folder, not a script");
        scriptFile.open(script, std::ios::binary);
        if (!scriptFile)
            throw UsageError("cannot read the script " + script.string());
    }
    std::string password = PasswordPrompt::obtain("Password for " + user + ": ", false);
    const auto session = [&] {
        const WipedOnExit wiped(password);
        return Database::logon(file, user, password);
    }();

    if (!scriptName && dbupdate::platform::standardInputIsTerminal())
        return runInteractive(*session);
    std::istream& input = scriptName ? scriptFile : std::cin;
    ScriptReader reader(input);
    ScriptRunner runner(*session, std::cout, std::cerr);
    const std::string source = scriptName ? scriptName->toStdString() : "stdin";
    const int failed = runner.run(reader, source, continueAfterError);
    // Leaving the session uncommitted rolls its changes back.
    if (input.bad()) {
        std::cerr << source << ": reading stopped by an input error\n";
        return exitRefused;
    }
    if (failed > 0 && !continueAfterError)
        return exitRefused;
    session->execute("COMMIT");
    return failed == 0 ? exitSuccess : exitRefused;
}

} // namespace

int main(int argc, char* argv[]) {
    dbupdate::platform::keepSecretsOutOfCoreDumps();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("dbupdate-sql");

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption createOption("create", "Create the empty database <file>.", "file");
    const QCommandLineOption dbOption("db", "The database <file> to work on.", "file");
    const QCommandLineOption createUserOption(
        "create-user", "Add the schema (user) <name> to the database.", "name");
    const QCommandLineOption userOption("user", "Log in as <name> and run statements.", "name");
    const QCommandLineOption fileOption(QStringList{"f", "file"},
                                        "Run the statements of <script> instead of standard "
                                        "input.",
                                        "script");
    const QCommandLineOption continueOption("continue",
                                            "Go on after a failed statement; the exit status "
                                            "still tells that one failed.");
    const QCommandLineOption versionOption(
        "version", "Print the version and the schema version the upgrade brings.");
    parser.addOptions({createOption, dbOption, createUserOption, userOption, fileOption,
                       continueOption, versionOption});

    try {
        if (!parser.parse(application.arguments()))
            throw UsageError(parser.errorText().toStdString());
        if (parser.isSet(helpOption))
            parser.showHelp(exitSuccess);
        if (parser.isSet(versionOption)) {
            std::cout << dbupdate::schema::versionLine("dbupdate-sql") << std::endl;
            return exitSuccess;
        }
        if (!parser.positionalArguments().isEmpty())
            throw UsageError("unexpected argument " +
                             parser.positionalArguments().constFirst().toStdString());

        const bool scriptOptions = parser.isSet(fileOption) || parser.isSet(continueOption);
        if (parser.isSet(createOption)) {
            if (parser.isSet(dbOption) || parser.isSet(createUserOption) ||
                parser.isSet(userOption) || scriptOptions)
                throw UsageError("--create takes no other option");
            Database::create(localPath(parser.value(createOption)));
            return exitSuccess;
        }
        if (!parser.isSet(dbOption))
            throw UsageError("say which database: --create FILE or --db FILE");
        const std::filesystem::path database = localPath(parser.value(dbOption));
        if (parser.isSet(createUserOption) == parser.isSet(userOption))
            throw UsageError("give either --create-user NAME or --user NAME with --db");
        if (parser.isSet(createUserOption)) {
            if (scriptOptions)
                throw UsageError("-f and --continue go with --user, not --create-user");
            return createUser(database, parser.value(createUserOption).toStdString());
        }
        const std::optional<QString> script =
            parser.isSet(fileOption) ? std::optional(parser.value(fileOption)) : std::nullopt;
        return runScript(database, parser.value(userOption).toStdString(), script,
                         parser.isSet(continueOption));
    } catch (const UsageError& error) {
        std::cerr << "dbupdate-sql: " << error.what() << " (see --help)\n";
        return exitUsage;
    } catch (const PasswordPrompt::Unavailable& error) {
        std::cerr << "dbupdate-sql: " << error.what() << '\n';
        return exitUsage;
    } catch (const OracleError& error) {
        std::cerr << error.what() << '\n';
        return exitRefused;
    } catch (const std::exception& error) {
        std::cerr << "dbupdate-sql: " << error.what() << '\n';
        return exitRefused;
    }
}
