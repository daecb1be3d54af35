// What the operator is told of a failed sign-in or of settings that were not saved, in the
// window's language.
#pragma once

#include "SettingsStore.h"
#include "upgrade/DatabaseError.h"

#include <QString>

namespace dbupdate::settings {

// A sentence naming the kind of failure, then on its own line the provider's message (which
// the sign-in has already cleared of the password).
QString connectFailureReason(const upgrade::DatabaseError& error);

// The kind of failure alone, in words that fit one line of the credentials dialog.
QString connectFailureBrief(const upgrade::DatabaseError& error);

// Why the remembered password in `store` was not used: others can read the file.
QString storedPasswordRefusedReason(const SettingsStore& store);
// The same in words that fit one line of the credentials dialog.
QString storedPasswordRefusedBrief();

// Why the settings in `store` were not read, or only in part.
QString settingsNotReadReason(SettingsReadFailure failure, const SettingsStore& store);
// The same in words that fit one line of the credentials dialog.
QString settingsNotReadBrief(SettingsReadFailure failure);

// Why the settings in `store` were not written, and that what was typed is used all the same.
QString settingsNotSavedReason(SettingsWriteFailure failure, const SettingsStore& store);

// Why the settings in `store` were not written when a dialog or the program closed.
QString settingsNotSavedOnClosing(SettingsWriteFailure failure, const SettingsStore& store);

} // namespace dbupdate::settings
