// The program entry of dbupdate.
#include "DbupdateProgram.h"

#include "TFormMain.h"
#include "gui/TFormPassword.h"

#include <QApplication>
#include <QDebug>

namespace dbupdate::app {

int DbupdateProgram::exec() const {
    TFormMain form(store_, opener_, run_, arguments_);
    // Never shown; made after the sign-in, it holds what the settings hold now, and writes them
    // once more when the program ends: unless the password is remembered, the next start asks
    // for it.
    gui::TFormPassword hiddenDialog(store_);
    if (!form.terminated()) {
        form.show();
        QApplication::exec();
    }
    hiddenDialog.saveSettingsOnClosing();
    settings::RunRecord record = form.runRecord();
    record.status = form.exitStatus();
    // Also what an "install" run that closed at once did; failing to keep it ends nothing.
    if (const auto failure = settings::RunHistory::besideSettings(store_).append(record))
        qWarning().noquote() << "dbupdate: the run history was not written:" << *failure;
    return form.exitStatus();
}

} // namespace dbupdate::app
