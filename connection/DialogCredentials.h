// What a credentials dialog shows and keeps: how it loads from and saves to the settings.
#pragma once

#include "SettingsStore.h"

#include <QString>
#include <optional>

namespace dbupdate::connection {

struct DialogCredentials {
    QString dataSource;
    QString user;
    QString password;
    bool remember = false;

    // The password's text is wiped when the last holder lets it go.
    ~DialogCredentials();

    // Values that are absent read as empty; remember is ticked exactly when "Key" is "1".
    static DialogCredentials load(const SettingsStore& store);

    // "Pass" and "Key" say whether the password is remembered; "User" and "DB" as they are.
    // "oracle_provider" is never written. Returns why nothing was written, if so.
    std::optional<SettingsWriteFailure> save(const SettingsStore& store) const;
};

} // namespace dbupdate::connection
