// The settings record of the credentials ("DB", "User", "Pass", "Key"): what the dialog shows
// and what was typed, loaded from and saved to the settings.
#pragma once

#include "SettingsStore.h"

#include <QString>
#include <optional>

namespace dbupdate::settings {

struct CredentialSettings {
    QString dataSource;
    QString user;
    QString password;
    bool remember = false;

    // The password's text is wiped when the last holder lets it go.
    ~CredentialSettings();

    // Values that are absent read as empty; remember is ticked exactly when "Key" is "1".
    static CredentialSettings load(const SettingsStore& store);

    // "Pass" and "Key" say whether the password is remembered; "User" and "DB" as they are.
    // "oracle_provider" is never written. Returns why nothing was written, if so.
    std::optional<SettingsWriteFailure> save(const SettingsStore& store) const;
};

} // namespace dbupdate::settings
