// What the console prints of a failed sign-in: the kind of failure and where it tried.
#include "SignInFailure.h"

#include "upgrade/ConnectError.h"

#include <QDir>
#include <QFileInfo>

namespace dbupdate::cli {

namespace {

using upgrade::ConnectFailure;

std::string kindAndPlace(ConnectFailure failure, const QString& dataSource, const QString& user) {
    const std::string file =
        QDir::toNativeSeparators(QFileInfo(dataSource).absoluteFilePath()).toStdString();
    const std::string source = "\"" + dataSource.toStdString() + "\"";
    switch (failure) {
    case ConnectFailure::FileMissing:
        return "the database file is missing: " + file;
    case ConnectFailure::NotADatabase:
        return "the file is not a database: " + file;
    case ConnectFailure::NoOracleRoute:
        return "no Oracle ODBC driver is installed and no ODBC data source is named " + source;
    case ConnectFailure::CredentialsRefused:
        return "the database " + source + " refused the user name \"" + user.toStdString() +
               "\" or its password";
    case ConnectFailure::SymbolicLink:
        return "the database path is a symbolic link, which is never followed: " + file;
    case ConnectFailure::Folder:
        return "the database path is a folder: " + file;
    case ConnectFailure::NotAPlainFile:
        return "the database path is not a plain file (a pipe or a device): " + file;
    case ConnectFailure::ReadOnlyFile:
        return "the database file cannot be written by this user: " + file;
    case ConnectFailure::DamagedFile:
        return "the database file is truncated or damaged: " + file;
    case ConnectFailure::FolderNotWritable:
        return "the database's folder takes no new files, which the database needs: " + file;
    case ConnectFailure::Other:
        break;
    }
    return "the connection to " + source + " did not open";
}

} // namespace

std::string signInFailureText(const upgrade::DatabaseError& error, const QString& dataSource,
                              const QString& user) {
    const auto* connectError = dynamic_cast<const upgrade::ConnectError*>(&error);
    std::string text = kindAndPlace(connectError ? connectError->failure() : ConnectFailure::Other,
                                    dataSource, user);
    const QString message = QString::fromUtf8(error.what()).trimmed();
    if (!message.isEmpty())
        text += ": " + message.split(QLatin1Char('\n')).join(QStringLiteral(" ")).toStdString();
    return text;
}

namespace {

std::string settingsPlace(const settings::SettingsStore& store) {
    return store.format() == QSettings::IniFormat
               ? QDir::toNativeSeparators(QFileInfo(store.location()).absoluteFilePath())
                     .toStdString()
               : store.location().toStdString();
}

} // namespace

std::string settingsReadFailureText(settings::SettingsReadFailure failure,
                                    const settings::SettingsStore& store) {
    const std::string place = settingsPlace(store);
    switch (failure) {
    case settings::SettingsReadFailure::Folder:
        return "the settings file is a folder, so no settings were read: " + place;
    case settings::SettingsReadFailure::Unreadable:
        return (store.format() == QSettings::IniFormat ? "the settings file" : "the registry key") +
               std::string(" cannot be read by this user, so no settings were read: ") + place;
    case settings::SettingsReadFailure::NotIni:
        break;
    }
    return "the settings file has lines that are neither a section, a setting nor a comment, and "
           "they were skipped: " +
           place;
}

std::string unusableRememberedPasswordText(const settings::SettingsStore& store) {
    if (store.refusesStoredPassword())
        return "the remembered password is not used, since other users can read the settings "
               "file (set its mode to 0600): " +
               settingsPlace(store);
    return "\"Key\" is \"1\", but no password is remembered in the settings: " +
           settingsPlace(store);
}

} // namespace dbupdate::cli
