// What a credentials dialog shows and keeps: how it loads from and saves to the settings.
#pragma once

#include "SettingsStore.h"

#include <QString>

namespace dbupdate::connection {

struct DialogCredentials {
    QString dataSource;
    QString user;
    QString password;
    bool remember = false;

    // Values that are absent read as empty; remember is ticked exactly when "Key" is "1".
    static DialogCredentials load(const SettingsStore& store);

    // "Pass" and "Key" say whether the password is remembered; "User" and "DB" as they are.
    // "oracle_provider" is never written.
    void save(const SettingsStore& store) const;
};

} // namespace dbupdate::connection
