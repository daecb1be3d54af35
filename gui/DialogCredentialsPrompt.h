// Asks for credentials with a modal TFormPassword, created and destroyed per question.
#pragma once

#include "settings/CredentialsPrompt.h"
#include "settings/SettingsStore.h"

namespace dbupdate::gui {

class DialogCredentialsPrompt : public settings::CredentialsPrompt {
public:
    explicit DialogCredentialsPrompt(const settings::SettingsStore& store) : store_(store) {}

    settings::CredentialsAnswer ask(const settings::CredentialsQuestion& question) override;

private:
    const settings::SettingsStore& store_;
};

} // namespace dbupdate::gui
