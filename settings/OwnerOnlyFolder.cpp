// Folders of the per-user files, made readable by their owner only.
#include "OwnerOnlyFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace dbupdate::settings {

bool createMissingFoldersOwnerOnly(const QString& folder) {
    constexpr QFile::Permissions ownerOnlyFolder =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QStringList missing;
    for (QString path = folder; !QFileInfo::exists(path);) {
        missing.prepend(path);
        QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString& path : missing)
        if (!QDir().mkdir(path, ownerOnlyFolder))
            return false;
    return true;
}

} // namespace dbupdate::settings
