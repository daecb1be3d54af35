// Tells the operator about sign-in failures with modal message boxes.
#pragma once

#include "settings/SignInMessages.h"

namespace dbupdate::gui {

class MessageBoxSignInMessages : public settings::SignInMessages {
public:
    void showWrongCredentials(const QString& reason) override;
    void showSettingsNotSaved(const QString& reason) override;
};

} // namespace dbupdate::gui
