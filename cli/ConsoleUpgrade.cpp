// dbupdate-cli: the same sign-in settings and run as the window, for terminals and scripts.
#include "ConsoleUpgrade.h"

#include "ConsoleStepList.h"
#include "connection/ConnectionParameters.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"
#include "upgrade/RunSummary.h"

#include <QCommandLineParser>
#include <exception>
#include <memory>

namespace dbupdate::cli {

namespace {

using connection::Setting;

const char* const description =
    R"(Brings the database up to the current schema version, as dbupdate does,
without a window.

The connection settings are read from the same per-user settings as dbupdate
("oracle_provider", "DB", "User", "Pass", "Key") and never written; --db, --user
and --provider override them. The password is taken from the environment
variable DBUPDATE_PASSWORD; else the stored one when "Key" is "1"; else it is
asked for on the terminal without echo. With none of these the program fails
at once.

Each listed step is printed as soon as its outcome is known: the caption, a
tab, and "Ok" or the error. When a step was listed, the summary follows.

Exit status:
  0  no listed step failed (also when nothing had to change)
  1  at least one listed step failed
  2  an error stopped the run (printed to standard error), or the command line
     is wrong
  3  sign-in failed, or no password was available)";

void apply(const connection::SettingValues& stored, Setting setting, QString& target) {
    auto found = stored.find(setting);
    if (found != stored.end())
        target = found->second;
}

} // namespace

int ConsoleUpgrade::run(const QStringList& arguments) const {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("Data source."),
                                      QStringLiteral("name"));
    const QCommandLineOption userOption(
        QStringLiteral("user"), QStringLiteral("Database user name."), QStringLiteral("name"));
    const QCommandLineOption providerOption(
        QStringLiteral("provider"), QStringLiteral("Provider name."), QStringLiteral("name"));
    parser.addOptions({dbOption, userOption, providerOption});

    if (!parser.parse(arguments)) {
        parts_.err << "dbupdate-cli: " << parser.errorText().toStdString() << " (see --help)"
                   << std::endl;
        return RunStopped;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        parts_.out << parser.helpText().toStdString() << std::flush;
        return NoStepFailed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parts_.err << "dbupdate-cli: unexpected argument \""
                   << parser.positionalArguments().first().toStdString() << "\" (see --help)"
                   << std::endl;
        return RunStopped;
    }

    connection::ConnectionParameters parameters;
    parameters.provider = connection::definitionOf(Setting::Provider).defaultValue;
    QString storedPassword;
    QString remember;
    const connection::SettingValues stored = parts_.store.read();
    apply(stored, Setting::Provider, parameters.provider);
    apply(stored, Setting::DataSource, parameters.dataSource);
    apply(stored, Setting::User, parameters.user);
    apply(stored, Setting::Password, storedPassword);
    apply(stored, Setting::Remember, remember);
    if (parser.isSet(dbOption))
        parameters.dataSource = parser.value(dbOption);
    if (parser.isSet(userOption))
        parameters.user = parser.value(userOption);
    if (parser.isSet(providerOption))
        parameters.provider = parser.value(providerOption);

    std::optional<QString> password = parts_.environmentPassword;
    if (!password && remember == connection::rememberedPassword)
        password = storedPassword;
    if (!password)
        password = parts_.terminalPassword();
    if (!password) {
        parts_.err << "dbupdate-cli: no password: set DBUPDATE_PASSWORD, remember one in "
                      "dbupdate, or run on a terminal"
                   << std::endl;
        return SignInFailed;
    }
    parameters.password = *password;

    std::unique_ptr<upgrade::Connection> connection;
    try {
        connection = parameters.connect(parts_.opener);
    } catch (const upgrade::DatabaseError& error) {
        parts_.err << "dbupdate-cli: sign-in failed: " << error.what() << std::endl;
        return SignInFailed;
    }

    upgrade::Query query(*connection);
    ConsoleStepList steps(parts_.out, parts_.err);
    connection::RunCounts counts;
    try {
        counts = parts_.run.run(query, steps);
    } catch (const std::exception& error) {
        parts_.err << "dbupdate-cli: " << error.what() << std::endl;
        return RunStopped;
    }
    if (counts.listedAny())
        parts_.out << upgrade::runSummary(counts.good, counts.bad) << std::endl;
    return counts.bad > 0 ? SomeStepFailed : NoStepFailed;
}

} // namespace dbupdate::cli
