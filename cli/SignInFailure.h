// What the console prints of a failed sign-in: the kind of failure and where it tried.
#pragma once

#include "settings/SettingsStore.h"
#include "upgrade/DatabaseError.h"

#include <QString>
#include <string>

namespace dbupdate::cli {

// "the database file is missing: /srv/a.db: ORA-…" and the like, on one line; `error` has
// already been cleared of the password.
std::string signInFailureText(const upgrade::DatabaseError& error, const QString& dataSource,
                              const QString& user);

// "the settings file is a folder, so no settings were read: /home/u/.config/…" and the like.
std::string settingsReadFailureText(settings::SettingsReadFailure failure,
                                    const settings::SettingsStore& store);

// Why the remembered password that "Key" asks for cannot be used: others may read the file,
// or the settings hold none.
std::string unusableRememberedPasswordText(const settings::SettingsStore& store);

} // namespace dbupdate::cli
