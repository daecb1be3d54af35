// Asks for credentials with a modal TFormPassword, created and destroyed per question.
#pragma once

#include "CredentialsPrompt.h"
#include "SettingsStore.h"

namespace dbupdate::connection {

class DialogCredentialsPrompt : public CredentialsPrompt {
public:
    explicit DialogCredentialsPrompt(const SettingsStore& store) : store_(store) {}

    CredentialsAnswer ask(const CredentialsQuestion& question) override;

private:
    const SettingsStore& store_;
};

} // namespace dbupdate::connection
