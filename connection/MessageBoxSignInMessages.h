// Tells the operator about sign-in failures with modal message boxes.
#pragma once

#include "SignInMessages.h"

namespace dbupdate::connection {

class MessageBoxSignInMessages : public SignInMessages {
public:
    void showWrongCredentials(const QString& reason) override;
    void showSettingsNotSaved(const QString& reason) override;
};

} // namespace dbupdate::connection
