// A settings store on a file in a temporary folder.
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dbupdate::testing {

SettingsFile::SettingsFile()
    : store_(settings::SettingsStore::iniFile(folder_.path() +
                                              QStringLiteral("/Kestrovia/Tillhaven.conf"))) {}

void SettingsFile::makeUnwritable() const {
    const QString folder = QFileInfo(store_.location()).absolutePath();
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    blocker.open(QIODevice::WriteOnly);
}

} // namespace dbupdate::testing
