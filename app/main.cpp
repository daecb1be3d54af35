// dbupdate: signs in, brings the database up to the current schema version, shows the steps.
#include "DbupdateProgram.h"
#include "InstallArgument.h"
#include "platform/ProcessSecrecy.h"
#include "provider/ConnectionFactory.h"
#include "settings/TracingOpener.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <exception>
#include <fstream>

int main(int argc, char* argv[]) {
    dbupdate::platform::keepSecretsOutOfCoreDumps();
    const QStringList arguments = dbupdate::app::processArguments(argc, argv);
    QApplication application(argc, argv);
    // The icon the desktop entry names, so that a task bar shows the same one.
    QIcon icon;
    icon.addFile(QStringLiteral(":/dbupdate/dbupdate-48.png"));
    icon.addFile(QStringLiteral(":/dbupdate/dbupdate-256.png"));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("dbupdate"));
    try {
        const auto store = dbupdate::settings::SettingsStore::forCurrentUser();
        dbupdate::settings::ConnectionOpener opener = dbupdate::provider::openConnection;
        std::ofstream trace;
        if (qEnvironmentVariableIsSet("DBUPDATE_TRACE")) {
            trace = dbupdate::settings::openTraceFile(
                qEnvironmentVariable("DBUPDATE_TRACE").toStdU16String());
            opener = dbupdate::settings::tracingOpener(opener, trace);
        }
        const dbupdate::app::DbupdateProgram program(
            store, opener, dbupdate::schema::UpgradeRun::full(), arguments);
        return program.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Обновление БД"),
                              QString::fromUtf8(error.what()));
        return 1;
    }
}
