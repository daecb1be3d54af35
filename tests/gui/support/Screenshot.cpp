// Pictures of widgets that window tests keep when asked to.
#include "Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace dbupdate::testing {

void screenshot(QWidget* widget, const char* name) {
    const QString folder = qEnvironmentVariable("DBUPDATE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(QString::fromUtf8(name) + QStringLiteral(".png")));
}

} // namespace dbupdate::testing
