// dbupdate: signs in, brings the database up to the current schema version, shows the steps.
#include "DbupdateProgram.h"
#include "InstallArgument.h"
#include "provider/ConnectionFactory.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char* argv[]) {
    const QStringList arguments = dbupdate::app::processArguments(argc, argv);
    QApplication application(argc, argv);
    try {
        const auto store = dbupdate::connection::SettingsStore::forCurrentUser();
        const dbupdate::app::DbupdateProgram program(store, dbupdate::provider::openConnection,
                                                     dbupdate::connection::UpgradeRun::full(),
                                                     arguments);
        return program.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Обновление БД"),
                              QString::fromUtf8(error.what()));
        return 1;
    }
}
