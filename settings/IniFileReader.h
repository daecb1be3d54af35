// Reads the top-level keys of an INI file as QSettings writes it, without QSettings: that keeps
// every value it has read, a remembered password among them, until the process ends.
#pragma once

#include "SettingsStore.h"

#include <QString>
#include <map>
#include <optional>

namespace dbupdate::settings {

struct IniKeys {
    // The keys of the [General] section (or before any section), with their values decoded
    // as QSettings decodes text: quotes, backslash escapes, "@@" for a leading "@", a list of
    // unquoted commas joined back with ","; a value written for another type ("@Rect(…)")
    // reads as empty. Each value's text has one holder, so that a wipe of it leaves no copy.
    std::map<QString, QString> values;
    // Set when the file exists but could not be read, or holds a line that is neither a
    // section, a key with its value nor a comment (the other lines are read all the same).
    std::optional<SettingsReadFailure> failure;
};

// A file that does not exist reads as no keys and no failure. The bytes read are wiped
// before they are let go.
IniKeys readIniKeys(const QString& path);

} // namespace dbupdate::settings
