// The program entry of dbupdate.
#include "DbupdateProgram.h"

#include "TFormMain.h"
#include "connection/TFormPassword.h"

#include <QApplication>

namespace dbupdate::app {

int DbupdateProgram::exec() const {
    TFormMain form(store_, opener_, run_, arguments_);
    // Never shown; destroyed first when the program ends, it writes the settings once more:
    // unless the password is remembered, the next start asks for it.
    const connection::TFormPassword hiddenDialog(store_);
    if (form.terminated())
        return form.exitStatus();
    form.show();
    QApplication::exec();
    return form.exitStatus();
}

} // namespace dbupdate::app
