// What the operator is told of a failed sign-in or of settings that were not saved.
#include "SignInReasons.h"

#include "upgrade/ConnectError.h"

#include <QDir>
#include <QFileInfo>

namespace dbupdate::settings {

namespace {

QString failureSentence(upgrade::ConnectFailure failure) {
    switch (failure) {
    case upgrade::ConnectFailure::FileMissing:
        return QStringLiteral("Файл базы данных не найден.");
    case upgrade::ConnectFailure::NotADatabase:
        return QStringLiteral("Файл найден, но не открывается как база данных.");
    case upgrade::ConnectFailure::NoOracleRoute:
        return QStringLiteral("Не найдены ни драйвер ODBC для Oracle, ни источник данных ODBC с "
                              "таким именем.");
    case upgrade::ConnectFailure::CredentialsRefused:
        return QStringLiteral("Сервер отклонил имя пользователя или пароль.");
    case upgrade::ConnectFailure::SymbolicLink:
        return QStringLiteral("Путь к базе данных — символическая ссылка; укажите сам файл.");
    case upgrade::ConnectFailure::Folder:
        return QStringLiteral("Путь к базе данных ведёт к папке, а не к файлу.");
    case upgrade::ConnectFailure::NotAPlainFile:
        return QStringLiteral("Путь к базе данных ведёт не к обычному файлу (канал или "
                              "устройство).");
    case upgrade::ConnectFailure::ReadOnlyFile:
        return QStringLiteral("Файл базы данных доступен только для чтения: нужно право записи "
                              "в него.");
    case upgrade::ConnectFailure::DamagedFile:
        return QStringLiteral("Файл базы данных повреждён или обрезан.");
    case upgrade::ConnectFailure::FolderNotWritable:
        return QStringLiteral("В папку базы данных нельзя записывать, а базе данных нужны в ней "
                              "служебные файлы.");
    case upgrade::ConnectFailure::Other:
        break;
    }
    return QStringLiteral("Подключение не удалось.");
}

} // namespace

QString connectFailureReason(const upgrade::DatabaseError& error) {
    const auto* connectError = dynamic_cast<const upgrade::ConnectError*>(&error);
    const QString sentence =
        failureSentence(connectError ? connectError->failure() : upgrade::ConnectFailure::Other);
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

QString storedPasswordRefusedReason(const SettingsStore& store) {
    return QStringLiteral("Пароль не взят из настроек.\nФайл «%1» могут читать другие "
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
