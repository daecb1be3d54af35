// Reads and writes the per-user connection settings.
#include "SettingsStore.h"

#include "IniFileReader.h"
#include "OwnerOnlyFolder.h"
#include "SecretWipe.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace dbupdate::settings {

namespace {

// Why a remembered password in `filePath` is refused or its folder should be tightened; empty
// when neither file nor folder grants anything to others.
QString exposureWarning(const QString& filePath, bool& refused) {
    const QFileInfo file(filePath);
    const QFileInfo folder(file.absolutePath());
    refused = file.permissions() & (QFile::ReadGroup | QFile::ReadOther);
    const bool wideFolder = folder.permissions() & groupOrOthers;
    if (!refused && !wideFolder)
        return {};
    QString text = refused ? QStringLiteral("the remembered password is not used: %1 can be read "
                                            "by other users; set its mode to 0600")
                                 .arg(file.absoluteFilePath())
                           : QStringLiteral("the folder of the remembered password is open to "
                                            "other users");
    if (wideFolder)
        text += QStringLiteral("; set the mode of the folder %1 to 0700")
                    .arg(folder.absoluteFilePath());
    return text;
}

QString asText(const QVariant& value) {
    // A hand-edited INI line such as "Pass=a,b" reads back as a list; it was meant as text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

SettingsStore SettingsStore::forCurrentUser(SettingsPlatform platform) {
    // On other systems QSettings would take this registry path for a file name in the current
    // folder; hence a store of another platform is only ever looked at, never opened.
    if (platform == SettingsPlatform::Windows)
        return SettingsStore(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Kestrovia\\Tillhaven"),
                             QSettings::NativeFormat);
    // The native format's name is the ".conf" file; its content is the INI format.
    return iniFile(
        QSettings(QSettings::UserScope, QStringLiteral("Kestrovia"), QStringLiteral("Tillhaven"))
            .fileName());
}

SettingsStore SettingsStore::iniFile(const QString& filePath) {
    return SettingsStore(filePath, QSettings::IniFormat);
}

SettingValues SettingsStore::read() const {
    SettingValues values;
    if (format_ == QSettings::IniFormat) {
        IniKeys keys = readIniKeys(location_);
        for (const SettingDefinition& definition : settingDefinitions)
            if (auto found = keys.values.find(QString(definition.valueName));
                found != keys.values.end())
                values[definition.setting] = std::move(found->second);
    } else {
        QSettings settings(location_, format_);
        settings.setFallbacksEnabled(false);
        if (settings.status() != QSettings::NoError)
            return {};
        for (const SettingDefinition& definition : settingDefinitions)
            if (settings.contains(definition.valueName))
                values[definition.setting] = asText(settings.value(definition.valueName));
    }
    const auto password = values.find(Setting::Password);
    if (format_ == QSettings::IniFormat && password != values.end() &&
        !password->second.isEmpty()) {
        bool refused = false;
        const QString warning = exposureWarning(location_, refused);
        if (!warning.isEmpty())
            qWarning().noquote() << warning;
        if (refused) {
            wipeSecret(password->second);
            values.erase(password);
        }
    }
    return values;
}

bool SettingsStore::refusesStoredPassword() const {
    if (format_ != QSettings::IniFormat ||
        !(QFileInfo(location_).permissions() & (QFile::ReadGroup | QFile::ReadOther)))
        return false;
    IniKeys keys = readIniKeys(location_);
    QString& password = keys.values[QString(definitionOf(Setting::Password).valueName)];
    const bool stored = !password.isEmpty();
    wipeSecret(password);
    return stored;
}

std::optional<SettingsReadFailure> SettingsStore::readFailure() const {
    if (format_ == QSettings::IniFormat) {
        IniKeys keys = readIniKeys(location_);
        wipeSecret(keys.values[QString(definitionOf(Setting::Password).valueName)]);
        return keys.failure;
    }
    const QSettings settings(location_, format_);
    return settings.status() == QSettings::NoError ? std::nullopt
                                                   : std::optional(SettingsReadFailure::Unreadable);
}

std::optional<SettingsWriteFailure> SettingsStore::write(const SettingValues& values) const {
    if (format_ == QSettings::IniFormat)
        if (auto failure = prepareOwnerOnlyFile())
            return failure;
    QSettings settings(location_, format_);
    settings.setFallbacksEnabled(false);
    // A file that could not be read is left alone rather than replaced by these values only.
    if (settings.status() != QSettings::NoError)
        return SettingsWriteFailure::Unreadable;
    for (const auto& [setting, text] : values)
        settings.setValue(definitionOf(setting).valueName, text);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return SettingsWriteFailure::NotWritable;
    return std::nullopt;
}

// QSettings writes through a temporary file and a rename, and gives the new file the mode of
// the old one; so the file only has to exist with the right mode before the first write.
std::optional<SettingsWriteFailure> SettingsStore::prepareOwnerOnlyFile() const {
    const QFileInfo info(location_);
    if (!createMissingFoldersOwnerOnly(info.absolutePath()))
        return SettingsWriteFailure::FolderNotCreated;
    QFile file(location_);
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile))
        return std::nullopt;
    if (!file.exists())
        return SettingsWriteFailure::NotWritable;
    if ((file.permissions() & groupOrOthers) && !file.setPermissions(ownerOnlyFile))
        return SettingsWriteFailure::NotWritable;
    return std::nullopt;
}

} // namespace dbupdate::settings
