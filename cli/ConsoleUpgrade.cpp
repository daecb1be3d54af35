// dbupdate-cli: the same sign-in settings and run as the window, for terminals and scripts.
#include "ConsoleUpgrade.h"

#include "ConsoleCheck.h"
#include "ConsoleStepList.h"
#include "HistoryListing.h"
#include "JsonStepList.h"
#include "RecordedReport.h"
#include "SignInFailure.h"
#include "schema/ProgramVersion.h"
#include "settings/ConnectionParameters.h"
#include "settings/LockWaitSetting.h"
#include "settings/RunHistory.h"
#include "settings/SecretWipe.h"
#include "settings/SignInReasons.h"
#include "settings/TracingOpener.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"
#include "upgrade/RunLock.h"
#include "upgrade/SchemaCopy.h"
#include "upgrade/SchemaSnapshot.h"
#include "upgrade/StepError.h"
#include "upgrade/TracingConnection.h"

#include <QCommandLineParser>
#include <chrono>
#include <exception>
#include <memory>

namespace dbupdate::cli {

namespace {

using settings::Setting;

const char* const description =
    R"(Brings the database up to the current schema version, as dbupdate does,
without a window.

The connection settings are read from the same per-user settings as dbupdate
("oracle_provider", "DB", "User", "Pass", "Key") and never written; --db, --user
and --provider override them. The password is taken from the environment
variable DBUPDATE_PASSWORD; else the stored one when "Key" is "1"; else it is
asked for on the terminal without echo (also when the stored one is missing or
refused because other users can read the settings file). With none of these the
program fails at once and says why. Settings that cannot be read are named.

Each listed step is printed as soon as its outcome is known: the caption, a
tab, and "Ok" or the error. When a step was listed, the summary follows; when
none was, one line says that the database is already at the current version.

Ctrl-C (or SIGTERM) lets the step being done finish and stops the run before
the next one, with exit status 2; the next run completes it. A second Ctrl-C
ends the program at once.

--plan changes nothing: it reads the schema with SELECT statements, copies it
into a private in-memory database, runs the upgrade there and prints what a
real run would print now, with the same exit status.
--check changes nothing either: it reads the schema as --plan does and prints
one line per difference from the definitions of the current version (the
object, what the version defines, what the database holds) and whether the
upgrade fixes it; --all also lists the objects the upgrade does not know. Exit
status 0: no difference; 1: differences; 2: the schema could not be read.
--trace FILE writes every statement sent, one line each: "database" (or "copy"
for what a plan ran on its copy), milliseconds, the text, "ok" or the error.
The file is written once the run holds its lock. A new file is readable by its
owner only; an earlier trace is replaced; any other file is refused unless
--trace-append is given, and a symbolic link, the database and its own files
always are. A trace that cannot be written stops the run.
--format json prints one JSON object per line: each step (a failed one with
its ORA- code in "code"), then the summary or the error that stopped the run.
--version prints the program's version and the schema version it brings.
--history [N] prints the last N runs (10 by default) of every front-end from
the run history beside the settings: start, program, user@database, exit
status, the summary or what stopped it, and each failed line; with --format
json the stored JSON lines.
--lock-wait SECONDS (or the setting "lock_wait"; 60 when neither is given) is how
long one statement waits, in short tries, for locks other sessions hold; then the
run stops with status 2, naming the table and, where readable, the session
holding it. The next run goes on from there.

Exit status:
  0  no listed step failed (also when nothing had to change)
  1  at least one listed step failed
  2  an error, Ctrl-C or SIGTERM stopped the run (printed to standard error),
     or the command line is wrong
  3  sign-in failed, or no password was available)";

void apply(const settings::SettingValues& stored, Setting setting, QString& target) {
    auto found = stored.find(setting);
    if (found != stored.end())
        target = found->second;
}

} // namespace

int ConsoleUpgrade::run(const QStringList& arguments) const {
    settings::RunRecord record;
    const int status = runRecorded(arguments, record);
    if (!record.program.isEmpty()) {
        record.status = status;
        const settings::RunHistory history = settings::RunHistory::besideSettings(parts_.store);
        if (const std::optional<QString> failure = history.append(record))
            parts_.err << "dbupdate-cli: the run history was not written: "
                       << failure->toStdString() << std::endl;
    }
    return status;
}

int ConsoleUpgrade::runRecorded(const QStringList& arguments, settings::RunRecord& record) const {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("Data source."),
                                      QStringLiteral("name"));
    const QCommandLineOption userOption(
        QStringLiteral("user"), QStringLiteral("Database user name."), QStringLiteral("name"));
    const QCommandLineOption providerOption(
        QStringLiteral("provider"), QStringLiteral("Provider name."), QStringLiteral("name"));
    const QCommandLineOption planOption(
        QStringLiteral("plan"), QStringLiteral("Print what a run would do; change nothing."));
    const QCommandLineOption traceOption(QStringLiteral("trace"),
                                         QStringLiteral("Write every statement to a file."),
                                         QStringLiteral("file"));
    const QCommandLineOption traceAppendOption(
        QStringLiteral("trace-append"),
        QStringLiteral("Append the trace to an existing file that is not a trace."));
    const QCommandLineOption formatOption(QStringLiteral("format"),
                                          QStringLiteral("Output format: text or json."),
                                          QStringLiteral("format"), QStringLiteral("text"));
    const QCommandLineOption versionOption(
        QStringLiteral("version"), QStringLiteral("Print the version and the schema version."));
    const QCommandLineOption lockWaitOption(
        QStringLiteral("lock-wait"),
        QStringLiteral("Seconds a statement waits for other sessions' locks."),
        QStringLiteral("seconds"));
    const QCommandLineOption checkOption(
        QStringLiteral("check"), QStringLiteral("Print how the schema differs; change nothing."));
    const QCommandLineOption allOption(
        QStringLiteral("all"), QStringLiteral("With --check: list unknown objects as well."));
    const QCommandLineOption historyOption(
        QStringLiteral("history"),
        QStringLiteral("Print the last runs (10, or the number given after it)."));
    parser.addOptions({dbOption, userOption, providerOption, planOption, checkOption, allOption,
                       traceOption, traceAppendOption, formatOption, lockWaitOption, versionOption,
                       historyOption});

    if (!parser.parse(arguments)) {
        parts_.err << "dbupdate-cli: " << parser.errorText().toStdString() << " (see --help)"
                   << std::endl;
        return RunStopped;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        parts_.out << parser.helpText().toStdString() << std::flush;
        return NoStepFailed;
    }
    if (parser.isSet(versionOption)) {
        parts_.out << schema::versionLine("dbupdate-cli") << std::endl;
        return NoStepFailed;
    }
    if (parser.isSet(historyOption) && parser.positionalArguments().size() <= 1) {
        bool number = true;
        const int count = parser.positionalArguments().isEmpty()
                              ? 10
                              : parser.positionalArguments().first().toInt(&number);
        if (!number || count < 1) {
            parts_.err << "dbupdate-cli: --history takes a number of runs from 1 (see --help)"
                       << std::endl;
            return RunStopped;
        }
        printHistory(settings::RunHistory::besideSettings(parts_.store), count,
                     parser.value(formatOption) == QStringLiteral("json"), parts_.out);
        return NoStepFailed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parts_.err << "dbupdate-cli: unexpected argument \""
                   << parser.positionalArguments().first().toStdString() << "\" (see --help)"
                   << std::endl;
        return RunStopped;
    }

    if ((parser.isSet(checkOption) && parser.isSet(planOption)) ||
        (parser.isSet(allOption) && !parser.isSet(checkOption))) {
        parts_.err << "dbupdate-cli: --check excludes --plan, and --all needs --check (see --help)"
                   << std::endl;
        return RunStopped;
    }

    const QString format = parser.value(formatOption);
    if (format != QStringLiteral("text") && format != QStringLiteral("json")) {
        parts_.err << "dbupdate-cli: unknown format \"" << format.toStdString()
                   << "\" (text or json)" << std::endl;
        return RunStopped;
    }

    settings::ConnectionParameters parameters;
    parameters.provider = settings::definitionOf(Setting::Provider).defaultValue;
    QString storedPassword;
    QString remember;
    settings::SettingValues stored = parts_.store.read();
    if (const auto failure = parts_.store.readFailure())
        parts_.err << "dbupdate-cli: " << settingsReadFailureText(*failure, parts_.store)
                   << std::endl;
    apply(stored, Setting::Provider, parameters.provider);
    apply(stored, Setting::DataSource, parameters.dataSource);
    apply(stored, Setting::User, parameters.user);
    apply(stored, Setting::Remember, remember);
    if (parser.isSet(dbOption))
        parameters.dataSource = parser.value(dbOption);
    if (parser.isSet(userOption))
        parameters.user = parser.value(userOption);
    if (parser.isSet(providerOption))
        parameters.provider = parser.value(providerOption);
    QString lockWaitText = settings::definitionOf(Setting::LockWait).defaultValue;
    apply(stored, Setting::LockWait, lockWaitText);
    if (parser.isSet(lockWaitOption))
        lockWaitText = parser.value(lockWaitOption);
    const std::optional<std::chrono::seconds> lockWait = settings::lockWaitSeconds(lockWaitText);
    if (!lockWait) {
        parts_.err << "dbupdate-cli: the lock wait \"" << lockWaitText.toStdString()
                   << "\" is not a whole number of seconds from 0 to "
                   << settings::maxLockWaitSeconds << " (--lock-wait or the setting \"lock_wait\")"
                   << std::endl;
        return RunStopped;
    }

    record.program = parser.isSet(checkOption)  ? QStringLiteral("dbupdate-cli --check")
                     : parser.isSet(planOption) ? QStringLiteral("dbupdate-cli --plan")
                                                : QStringLiteral("dbupdate-cli");
    record.user = parameters.user;
    record.database = parameters.dataSource;

    std::unique_ptr<settings::TraceFile> trace;
    settings::ConnectionOpener opener = parts_.opener;
    if (parser.isSet(traceOption)) {
        trace = std::make_unique<settings::TraceFile>(
            parser.value(traceOption).toStdU16String(),
            parser.isSet(traceAppendOption) ? settings::TraceFile::Existing::Append
                                            : settings::TraceFile::Existing::ReplaceTrace,
            "--trace-append");
        try {
            trace->protect(parameters.dataSource.toStdString());
            trace->check();
        } catch (const settings::TraceFileError& error) {
            record.stopped = error.what();
            parts_.err << "dbupdate-cli: " << error.what() << std::endl;
            return RunStopped;
        }
        opener = settings::tracingOpener(opener, *trace);
    } else if (parser.isSet(traceAppendOption)) {
        parts_.err << "dbupdate-cli: --trace-append needs --trace FILE (see --help)" << std::endl;
        return RunStopped;
    }

    // Each password has one holder from here, so that the wipe after the sign-in leaves no copy.
    if (auto found = stored.find(Setting::Password); found != stored.end()) {
        storedPassword = std::move(found->second);
        stored.erase(found);
    }
    std::optional<QString> password = parts_.environmentPassword();
    // A remembered password that is refused or missing is asked for as if none were stored:
    // a sign-in without one would only be called a wrong password.
    std::string unusable;
    if (!password && remember == settings::rememberedPassword) {
        if (!storedPassword.isEmpty())
            password = std::move(storedPassword);
        else
            unusable = unusableRememberedPasswordText(parts_.store);
    }
    settings::wipeSecret(storedPassword);
    if (!password)
        password = parts_.terminalPassword();
    if (!password) {
        record.stopped = "no password" + (unusable.empty() ? std::string() : ": " + unusable);
        parts_.err << "dbupdate-cli: " << *record.stopped << (unusable.empty() ? ": set" : "; set")
                   << " DBUPDATE_PASSWORD, remember one in dbupdate, or run on a terminal"
                   << std::endl;
        return SignInFailed;
    }
    parameters.password = std::move(*password);
    password.reset();

    std::unique_ptr<upgrade::Connection> connection;
    try {
        connection = parameters.connect(opener);
    } catch (const upgrade::DatabaseError& error) {
        record.stopped =
            "sign-in failed: " + signInFailureText(error, parameters.dataSource, parameters.user);
        parts_.err << "dbupdate-cli: " << *record.stopped << std::endl;
        return SignInFailed;
    }
    settings::wipeSecret(parameters.password);

    if (parser.isSet(checkOption)) {
        try {
            return checkSchema(*connection, {.run = parts_.run,
                                             .openPrivateDatabase = parts_.openPrivateDatabase,
                                             .trace = trace.get(),
                                             .json = format == QStringLiteral("json"),
                                             .all = parser.isSet(allOption),
                                             .out = parts_.out,
                                             .err = parts_.err});
        } catch (const std::exception& error) {
            // A trace that cannot be written, a full disk: not the schema's differences.
            record.stopped = error.what();
            parts_.err << "dbupdate-cli: " << error.what() << std::endl;
            return RunStopped;
        }
    }

    ConsoleStepList text(parts_.out, parts_.err, parts_.errIsTerminal);
    JsonStepList json(parts_.out);
    RecordedReport report(format == QStringLiteral("json") ? static_cast<ConsoleReport&>(json)
                                                           : static_cast<ConsoleReport&>(text),
                          record);
    std::unique_ptr<upgrade::Connection> copy;
    if (parser.isSet(planOption)) {
        // The plan holds the database's run lock as the run would: while another upgrade
        // runs, it stops as the run would stop, and meanwhile no upgrade changes what it reads.
        try {
            upgrade::lockForRun(*connection, report);
        } catch (const upgrade::DatabaseError& error) {
            report.stop(error.what());
            parts_.err << "dbupdate-cli: " << error.what() << std::endl;
            return RunStopped;
        }
        try {
            const upgrade::SchemaSnapshot snapshot = upgrade::SchemaSnapshot::read(*connection);
            json.showChanges(snapshot.tableRows);
            const upgrade::SchemaCopy schema =
                upgrade::SchemaCopy::of(snapshot, parts_.run.namesInUse());
            copy = parts_.openPrivateDatabase(schema.user());
            if (trace)
                copy =
                    std::make_unique<upgrade::TracingConnection>(std::move(copy), *trace, "copy");
            schema.rebuildIn(*copy);
        } catch (const upgrade::DatabaseError& error) {
            record.stopped = std::string("the plan could not copy the schema: ") + error.what();
            parts_.err << "dbupdate-cli: " << *record.stopped << std::endl;
            return RunStopped;
        }
    }

    upgrade::Query query(copy ? *copy : *connection);
    const std::atomic<bool>* stopRequested =
        parts_.stopOnInterrupt ? parts_.stopOnInterrupt() : nullptr;
    schema::RunCounts counts;
    try {
        counts = (copy ? parts_.run.probeByProbe() : parts_.run)
                     .run(query, report, stopRequested, *lockWait);
    } catch (const upgrade::RunStopped&) {
        const char* const stopped = "stopped before the next step; a new run completes the upgrade";
        report.stop(stopped);
        parts_.err << "dbupdate-cli: " << stopped << std::endl;
        return RunStopped;
    } catch (const std::exception& error) {
        report.stop(error.what());
        parts_.err << "dbupdate-cli: " << error.what() << std::endl;
        return RunStopped;
    }
    report.summary(counts);
    return counts.bad > 0 ? SomeStepFailed : NoStepFailed;
}

} // namespace dbupdate::cli
