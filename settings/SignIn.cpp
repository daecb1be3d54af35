// The sign-in loop.
#include "SignIn.h"

#include "ConnectionParameters.h"
#include "SecretWipe.h"
#include "SignInReasons.h"
#include "upgrade/DatabaseError.h"

namespace dbupdate::settings {

namespace {

// Values that are absent keep what the previous pass had.
void takeStored(const SettingValues& stored, Setting setting, QString& target) {
    auto found = stored.find(setting);
    if (found != stored.end())
        target = found->second;
}

void takeTyped(const CredentialSettings& typed, ConnectionParameters& parameters) {
    wipeSecret(parameters.password);
    parameters.password = typed.password;
    parameters.user = typed.user;
    parameters.dataSource = typed.dataSource;
}

} // namespace

std::unique_ptr<upgrade::Connection> SignIn::login() {
    ConnectionParameters parameters;
    QString remember;
    // Settings that exist but were not read are named in the first dialog, which asks for
    // what they would have given.
    const std::optional<SettingsReadFailure> unread = store_.readFailure();
    const QString unreadReason = unread ? settingsNotReadReason(*unread, store_) : QString();
    const QString unreadBrief = unread ? settingsNotReadBrief(*unread) : QString();
    QString failure = unreadReason;
    QString failureBrief = unreadBrief;
    // What the last dialog gave when the settings could not keep it: the next attempt uses it,
    // since the settings would hand back something else (or nothing).
    std::optional<CredentialSettings> unsaved;
    bool toldNotSaved = false;
    // On OK keeps what was typed when it was not saved, and says why once per sign-in.
    auto answered = [&](CredentialsAnswer answer) {
        if (!answer.typed)
            return false;
        unsaved.reset();
        if (answer.notSaved) {
            unsaved = answer.typed;
            if (!toldNotSaved)
                messages_.showSettingsNotSaved(settingsNotSavedReason(*answer.notSaved, store_));
            toldNotSaved = true;
        }
        takeTyped(*answer.typed, parameters);
        return true;
    };

    for (;;) {
        parameters.provider = definitionOf(Setting::Provider).defaultValue;
        SettingValues stored = store_.read();
        takeStored(stored, Setting::Provider, parameters.provider);
        // Moved, not copied: with one holder, the wipe when a typed password replaces it (or
        // when the sign-in ends) clears the text.
        if (auto found = stored.find(Setting::Password); found != stored.end()) {
            wipeSecret(parameters.password);
            parameters.password = std::move(found->second);
        }
        takeStored(stored, Setting::User, parameters.user);
        takeStored(stored, Setting::DataSource, parameters.dataSource);
        takeStored(stored, Setting::Remember, remember);

        if (unsaved)
            takeTyped(*unsaved, parameters);
        else if (remember == askForPassword &&
                 !answered(prompt_.ask({failure, std::nullopt, failureBrief})))
            return nullptr;
        // Told as what it is: an attempt without the password would only call it wrong.
        else if (remember == rememberedPassword && store_.refusesStoredPassword() &&
                 !answered(prompt_.ask({storedPasswordRefusedReason(store_), std::nullopt,
                                        storedPasswordRefusedBrief()})))
            return nullptr;

        user_ = parameters.user;
        dataSource_ = parameters.dataSource;
        try {
            return parameters.connect(opener_);
        } catch (const upgrade::DatabaseError& error) {
            // With no database, user or password there was nothing the operator could have got
            // wrong (a first start): the dialog then asks without an error.
            const bool nothingToTry = parameters.dataSource.isEmpty() &&
                                      parameters.user.isEmpty() && parameters.password.isEmpty();
            failure = nothingToTry ? unreadReason : connectFailureReason(error);
            failureBrief = nothingToTry ? unreadBrief : connectFailureBrief(error);
        }

        // The box is for a password that came from the settings, not one just typed.
        if (remember == rememberedPassword && !unsaved)
            messages_.showWrongCredentials(failure);
        // What is typed here reaches the next pass through the settings it saves, or as it
        // was typed when they could not be saved.
        if (!answered(prompt_.ask({failure, unsaved, failureBrief})))
            return nullptr;
    }
}

} // namespace dbupdate::settings
