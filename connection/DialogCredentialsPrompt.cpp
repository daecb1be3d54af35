// Asks for credentials with a modal TFormPassword.
#include "DialogCredentialsPrompt.h"

#include "TFormPassword.h"

namespace dbupdate::connection {

std::optional<DialogCredentials> DialogCredentialsPrompt::ask() {
    // The dialog saves the settings when it goes out of scope, on either answer.
    TFormPassword dialog(store_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.typed();
}

} // namespace dbupdate::connection
