// Asks for credentials with a modal TFormPassword.
#include "DialogCredentialsPrompt.h"

#include "TFormPassword.h"

namespace dbupdate::gui {

settings::CredentialsAnswer
DialogCredentialsPrompt::ask(const settings::CredentialsQuestion& question) {
    TFormPassword dialog(store_);
    if (question.shown)
        dialog.fill(*question.shown);
    dialog.showFailure(question.failureBrief, question.failure);
    settings::CredentialsAnswer answer;
    if (dialog.exec() == QDialog::Accepted)
        answer.typed = dialog.typed();
    // Saved here rather than when the dialog goes, so that a failure can be told.
    answer.notSaved = dialog.saveSettings();
    return answer;
}

} // namespace dbupdate::gui
