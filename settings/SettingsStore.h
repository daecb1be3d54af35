// Reads and writes the per-user connection settings: the registry key on Windows, a file
// readable by its owner only elsewhere.
#pragma once

#include "Setting.h"

#include <QSettings>
#include <QString>
#include <map>
#include <optional>

namespace dbupdate::settings {

// The values that exist in the store; a value that is absent has no entry.
using SettingValues = std::map<Setting, QString>;

// Which system's settings location the store uses: the build's own, unless a test asks to see
// where another system's store would be.
enum class SettingsPlatform { Windows, Posix };
#ifdef Q_OS_WIN
inline constexpr SettingsPlatform buildPlatform = SettingsPlatform::Windows;
#else
inline constexpr SettingsPlatform buildPlatform = SettingsPlatform::Posix;
#endif

// Why the settings were not written.
enum class SettingsWriteFailure {
    // The file's folder is missing and could not be made.
    FolderNotCreated,
    // The file (or the registry key) could not be created, tightened or written.
    NotWritable,
    // The file exists but could not be read; it is left as it is rather than replaced.
    Unreadable,
};

// Why the settings that exist were not read (read() then yields no values).
enum class SettingsReadFailure {
    // The file's name is that of a folder.
    Folder,
    // The file (or the registry key) exists but this user may not read it.
    Unreadable,
    // The file is not in the INI format: a line that is neither a section, a key with its
    // value nor a comment.
    NotIni,
};

class SettingsStore {
public:
    // "SOFTWARE\Kestrovia\Tillhaven" of the current user: on Windows the registry key itself
    // in QSettings' native format, elsewhere Kestrovia/Tillhaven.conf in the user's
    // configuration folder. Only a store of `buildPlatform` may be read or written.
    static SettingsStore forCurrentUser(SettingsPlatform platform = buildPlatform);

    // An INI file at `filePath` (tests hand in a temporary one).
    static SettingsStore iniFile(const QString& filePath);

    // Never creates anything. A store that cannot be read yields no values; readFailure()
    // says why. An INI file is read without QSettings, which would keep the values, the
    // password among them, for the rest of the process. Elsewhere than Windows a remembered
    // password in a file others can read is left out, and a warning on standard error names
    // the file, and a folder open to others, with the modes to set.
    SettingValues read() const;

    // Writes the given values and leaves the others as they are. Elsewhere than Windows the
    // folder is created 0700 and the file 0600 before the first write, and every write
    // replaces the file atomically. Nothing is written when the store cannot be opened; the
    // reason is returned.
    std::optional<SettingsWriteFailure> write(const SettingValues& values) const;

    // True when read() leaves a remembered password out because others can read the file.
    bool refusesStoredPassword() const;

    // Why read() yields nothing of settings that exist; none when they were read, or when
    // there are none.
    std::optional<SettingsReadFailure> readFailure() const;

    const QString& location() const { return location_; }
    QSettings::Format format() const { return format_; }

private:
    SettingsStore(QString location, QSettings::Format format)
        : location_(std::move(location)), format_(format) {}

    std::optional<SettingsWriteFailure> prepareOwnerOnlyFile() const;

    QString location_;
    QSettings::Format format_;
};

} // namespace dbupdate::settings
