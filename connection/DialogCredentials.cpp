// What a credentials dialog shows and keeps.
#include "DialogCredentials.h"

#include "SecretWipe.h"

namespace dbupdate::connection {

DialogCredentials DialogCredentials::load(const SettingsStore& store) {
    SettingValues values = store.read();
    return DialogCredentials{values[Setting::DataSource], values[Setting::User],
                             values[Setting::Password],
                             values[Setting::Remember] == rememberedPassword};
}

DialogCredentials::~DialogCredentials() {
    wipeSecret(password);
}

std::optional<SettingsWriteFailure> DialogCredentials::save(const SettingsStore& store) const {
    return store.write({
        {Setting::Password, remember ? password : QString()},
        {Setting::Remember, remember ? QString(rememberedPassword) : QString(askForPassword)},
        {Setting::User, user},
        {Setting::DataSource, dataSource},
    });
}

} // namespace dbupdate::connection
