// The sign-in loop: reads the settings, asks when they say so or when an attempt fails, and
// retries until a connection opens or the operator cancels.
#pragma once

#include "ConnectionOpener.h"
#include "CredentialsPrompt.h"
#include "SettingsStore.h"
#include "SignInMessages.h"

#include <QString>
#include <memory>

namespace dbupdate::settings {

class SignIn {
public:
    SignIn(const SettingsStore& store, CredentialsPrompt& prompt, SignInMessages& messages,
           ConnectionOpener opener)
        : store_(store), prompt_(prompt), messages_(messages), opener_(std::move(opener)) {}

    // The open connection, or nullptr when the operator cancelled (no step may run then).
    // There is no limit on attempts.
    std::unique_ptr<upgrade::Connection> login();

    // The user name and data source of the last attempt.
    const QString& user() const { return user_; }
    const QString& dataSource() const { return dataSource_; }

private:
    const SettingsStore& store_;
    CredentialsPrompt& prompt_;
    SignInMessages& messages_;
    ConnectionOpener opener_;
    QString user_;
    QString dataSource_;
};

} // namespace dbupdate::settings
