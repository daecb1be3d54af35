// What the operator is told of a failed sign-in or of settings that were not saved.
#include "SignInReasons.h"

#include "SignInFailureTexts.h"
#include "upgrade/ConnectError.h"

#include <QDir>
#include <QFileInfo>

namespace dbupdate::settings {

namespace {

const SignInFailureTexts& textsOf(const upgrade::DatabaseError& error) {
    const auto* connectError = dynamic_cast<const upgrade::ConnectError*>(&error);
    return signInFailureTexts(connectError ? connectError->failure()
                                           : upgrade::ConnectFailure::Other);
}

} // namespace

QString connectFailureBrief(const upgrade::DatabaseError& error) {
    return QString::fromUtf8(textsOf(error).brief);
}

QString connectFailureReason(const upgrade::DatabaseError& error) {
    const QString sentence = QString::fromUtf8(textsOf(error).sentence);
    const QString message = QString::fromUtf8(error.what()).trimmed();
    return message.isEmpty() ? sentence : sentence + QLatin1Char('\n') + message;
}

namespace {

// Why `store` could not be written, as a clause that follows "не сохранены: ".
QString whyNotWritten(SettingsWriteFailure failure, const SettingsStore& store) {
    const bool isFile = store.format() == QSettings::IniFormat;
    const QString where = QDir::toNativeSeparators(
        isFile ? QFileInfo(store.location()).absoluteFilePath() : store.location());
    switch (failure) {
    case SettingsWriteFailure::FolderNotCreated:
        return QStringLiteral("не удалось создать папку «%1»")
            .arg(QDir::toNativeSeparators(QFileInfo(store.location()).absolutePath()));
    case SettingsWriteFailure::NotWritable:
        return isFile ? QStringLiteral("нет права записи в файл «%1»").arg(where)
                      : QStringLiteral("нет права записи в раздел реестра «%1»").arg(where);
    case SettingsWriteFailure::Unreadable:
        return isFile ? QStringLiteral("файл «%1» не читается, и он оставлен как есть").arg(where)
                      : QStringLiteral("раздел реестра «%1» не читается").arg(where);
    }
    return {};
}

} // namespace

QString storedPasswordRefusedBrief() {
    return QStringLiteral("Пароль не взят из настроек.");
}

QString storedPasswordRefusedReason(const SettingsStore& store) {
    return storedPasswordRefusedBrief() +
           QStringLiteral("\nФайл «%1» могут читать другие "
                          "пользователи: сохранённый пароль не используется. Задайте файлу "
                          "права 0600 или введите пароль (при сохранении права станут 0600).")
               .arg(QDir::toNativeSeparators(QFileInfo(store.location()).absoluteFilePath()));
}

QString settingsNotReadReason(SettingsReadFailure failure, const SettingsStore& store) {
    const bool isFile = store.format() == QSettings::IniFormat;
    const QString where = QDir::toNativeSeparators(
        isFile ? QFileInfo(store.location()).absoluteFilePath() : store.location());
    switch (failure) {
    case SettingsReadFailure::Folder:
        return QStringLiteral("Настройки подключения не прочитаны: «%1» — папка, а не файл.")
            .arg(where);
    case SettingsReadFailure::Unreadable:
        return isFile ? QStringLiteral("Настройки подключения не прочитаны: нет права чтения "
                                       "файла «%1».")
                            .arg(where)
                      : QStringLiteral("Настройки подключения не прочитаны: нет права чтения "
                                       "раздела реестра «%1».")
                            .arg(where);
    case SettingsReadFailure::NotIni:
        break;
    }
    return QStringLiteral("В файле настроек «%1» есть строки, которые не являются ни разделом, "
                          "ни параметром, ни комментарием; они пропущены.")
        .arg(where);
}

QString settingsNotReadBrief(SettingsReadFailure failure) {
    switch (failure) {
    case SettingsReadFailure::Folder:
        return QStringLiteral("Файл настроек — папка.");
    case SettingsReadFailure::Unreadable:
        return QStringLiteral("Нет права читать настройки.");
    case SettingsReadFailure::NotIni:
        break;
    }
    return QStringLiteral("Часть настроек не прочитана.");
}

QString settingsNotSavedReason(SettingsWriteFailure failure, const SettingsStore& store) {
    return QStringLiteral("Настройки подключения не сохранены: %1. Для подключения "
                          "используется то, что введено.")
        .arg(whyNotWritten(failure, store));
}

QString settingsNotSavedOnClosing(SettingsWriteFailure failure, const SettingsStore& store) {
    return QStringLiteral("Настройки подключения не сохранены: %1.")
        .arg(whyNotWritten(failure, store));
}

} // namespace dbupdate::settings
