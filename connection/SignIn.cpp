// The sign-in loop.
#include "SignIn.h"

#include "ConnectionParameters.h"
#include "upgrade/DatabaseError.h"

namespace dbupdate::connection {

namespace {

// Values that are absent keep what the previous pass had.
void takeStored(const SettingValues& stored, Setting setting, QString& target) {
    auto found = stored.find(setting);
    if (found != stored.end())
        target = found->second;
}

} // namespace

std::unique_ptr<upgrade::Connection> SignIn::login() {
    ConnectionParameters parameters;
    QString remember;
    for (;;) {
        parameters.provider = definitionOf(Setting::Provider).defaultValue;
        const SettingValues stored = store_.read();
        takeStored(stored, Setting::Provider, parameters.provider);
        takeStored(stored, Setting::Password, parameters.password);
        takeStored(stored, Setting::User, parameters.user);
        takeStored(stored, Setting::DataSource, parameters.dataSource);
        takeStored(stored, Setting::Remember, remember);

        if (remember == askForPassword) {
            std::optional<DialogCredentials> typed = prompt_.ask();
            if (!typed)
                return nullptr;
            parameters.password = typed->password;
            parameters.user = typed->user;
            parameters.dataSource = typed->dataSource;
        }

        user_ = parameters.user;
        try {
            return parameters.connect(opener_);
        } catch (const upgrade::DatabaseError&) {
            // The operator sees the fixed text below, never the provider's message.
        }

        if (remember == rememberedPassword)
            messages_.showWrongCredentials();
        // What is typed here reaches the next pass only through the settings it saves.
        if (!prompt_.ask())
            return nullptr;
    }
}

} // namespace dbupdate::connection
