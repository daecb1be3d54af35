// What the sign-in loop tells the operator besides asking for credentials.
#pragma once

#include <QString>

namespace dbupdate::settings {

class SignInMessages {
public:
    virtual ~SignInMessages() = default;

    // The remembered password did not connect; `reason` says why, without the password.
    virtual void showWrongCredentials(const QString& reason) = 0;

    // What was typed could not be saved in the settings; `reason` says why.
    virtual void showSettingsNotSaved(const QString& reason) = 0;
};

} // namespace dbupdate::settings
