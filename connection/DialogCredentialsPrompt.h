// Asks for credentials with a modal TFormPassword, created and destroyed per question.
#pragma once

#include "CredentialsPrompt.h"
#include "SettingsStore.h"

namespace dbupdate::connection {

class DialogCredentialsPrompt : public CredentialsPrompt {
public:
    explicit DialogCredentialsPrompt(const SettingsStore& store) : store_(store) {}

    std::optional<DialogCredentials> ask() override;

private:
    const SettingsStore& store_;
};

} // namespace dbupdate::connection
