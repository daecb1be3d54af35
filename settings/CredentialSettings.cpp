// The settings record of the credentials: loaded from and saved to the settings.
#include "CredentialSettings.h"

#include "SecretWipe.h"

namespace dbupdate::settings {

CredentialSettings CredentialSettings::load(const SettingsStore& store) {
    SettingValues values = store.read();
    return CredentialSettings{values[Setting::DataSource], values[Setting::User],
                              values[Setting::Password],
                              values[Setting::Remember] == rememberedPassword};
}

CredentialSettings::~CredentialSettings() {
    wipeSecret(password);
}

std::optional<SettingsWriteFailure> CredentialSettings::save(const SettingsStore& store) const {
    return store.write({
        {Setting::Password, remember ? password : QString()},
        {Setting::Remember, remember ? QString(rememberedPassword) : QString(askForPassword)},
        {Setting::User, user},
        {Setting::DataSource, dataSource},
    });
}

} // namespace dbupdate::settings
