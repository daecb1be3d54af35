// dbupdate: signs in, brings the database up to the current schema version, shows the steps.
#include "DbupdateProgram.h"
#include "ExitStatus.h"
#include "InstallArgument.h"
#include "platform/ProcessSecrecy.h"
#include "provider/ConnectionFactory.h"
#include "schema/ProgramVersion.h"
#include "settings/TracingOpener.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace {

QtMessageHandler qtMessageHandler = nullptr;

// Without a display Qt ends the program with several lines of its own and an abort; an
// operator or a script gets one line and a status of its own instead.
void reportMissingDisplay(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs("dbupdate: no display to open the window on (set DISPLAY, or run "
                   "dbupdate-cli)\n",
                   stderr);
        std::_Exit(dbupdate::app::NoDisplay);
    }
    // What the platform plugins say while they look for a display would only come before it.
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0)
        return;
    qtMessageHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[]) {
    dbupdate::platform::keepSecretsOutOfCoreDumps();
    const QStringList arguments = dbupdate::app::processArguments(argc, argv);
    // Answered before any window, so that it works without a display too.
    if (arguments == QStringList{QStringLiteral("--version")}) {
        std::printf("%s\n", dbupdate::schema::versionLine("dbupdate").c_str());
        return dbupdate::app::NoStepFailed;
    }
    qtMessageHandler = qInstallMessageHandler(reportMissingDisplay);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtMessageHandler);
    // The icon the desktop entry names, so that a task bar shows the same one.
    QIcon icon;
    icon.addFile(QStringLiteral(":/dbupdate/dbupdate-48.png"));
    icon.addFile(QStringLiteral(":/dbupdate/dbupdate-256.png"));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("dbupdate"));
    try {
        const auto store = dbupdate::settings::SettingsStore::forCurrentUser();
        dbupdate::settings::ConnectionOpener opener = dbupdate::provider::openConnection;
        std::unique_ptr<dbupdate::settings::TraceFile> trace;
        if (qEnvironmentVariableIsSet("DBUPDATE_TRACE")) {
            using Existing = dbupdate::settings::TraceFile::Existing;
            trace = std::make_unique<dbupdate::settings::TraceFile>(
                qEnvironmentVariable("DBUPDATE_TRACE").toStdU16String(),
                qEnvironmentVariable("DBUPDATE_TRACE_APPEND") == QStringLiteral("1")
                    ? Existing::Append
                    : Existing::ReplaceTrace,
                "DBUPDATE_TRACE_APPEND=1");
            trace->check();
            opener = dbupdate::settings::tracingOpener(opener, *trace);
        }
        const dbupdate::app::DbupdateProgram program(
            store, opener,
            dbupdate::schema::UpgradeRun::full(dbupdate::provider::openPrivateDatabase), arguments);
        return program.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Обновление БД"),
                              QString::fromUtf8(error.what()));
        return 1;
    }
}
