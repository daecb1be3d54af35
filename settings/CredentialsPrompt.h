// Where the sign-in loop asks the operator for database, user name and password.
#pragma once

#include "CredentialSettings.h"

#include <QString>
#include <optional>

namespace dbupdate::settings {

struct CredentialsQuestion {
    // Why the last attempt failed; empty before the first one.
    QString failure;
    // Shown instead of the settings: what was typed last, when the settings could not keep it.
    std::optional<CredentialSettings> shown;
    // The kind of failure alone, short enough for one line of the dialog; empty with `failure`.
    QString failureBrief;
};

struct CredentialsAnswer {
    // What was typed on OK; nullopt on Cancel.
    std::optional<CredentialSettings> typed;
    // Set when the settings could not be saved as the dialog closed.
    std::optional<SettingsWriteFailure> notSaved;
};

class CredentialsPrompt {
public:
    virtual ~CredentialsPrompt() = default;

    // Shows a dialog filled from the settings (or from question.shown); when it closes,
    // whatever the answer, it saves the settings.
    virtual CredentialsAnswer ask(const CredentialsQuestion& question) = 0;
};

} // namespace dbupdate::settings
