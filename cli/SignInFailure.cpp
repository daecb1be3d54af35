// What the console prints of a failed sign-in: the kind of failure and where it tried.
#include "SignInFailure.h"

#include "settings/SignInFailureTexts.h"
#include "upgrade/ConnectError.h"

#include <QDir>
#include <QFileInfo>

namespace dbupdate::cli {

namespace {

using upgrade::ConnectFailure;

std::string kindAndPlace(ConnectFailure failure, const QString& dataSource, const QString& user) {
    const settings::SignInFailureTexts& texts = settings::signInFailureTexts(failure);
    const QString place = texts.place == settings::SignInFailureTexts::Place::File
                              ? QDir::toNativeSeparators(QFileInfo(dataSource).absoluteFilePath())
                              : QLatin1Char('"') + dataSource + QLatin1Char('"');
    const QString clause = QString::fromUtf8(texts.consoleClause);
    // One pass over both markers, so a place that holds "%2" stays as it is.
    return (clause.contains(QLatin1String("%2"))
                ? clause.arg(place, QLatin1Char('"') + user + QLatin1Char('"'))
                : clause.arg(place))
        .toStdString();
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
