// The kinds of failed sign-in in the words each front-end tells them.
#include "SignInFailureTexts.h"

#include <algorithm>
#include <array>

namespace dbupdate::settings {

namespace {

using upgrade::ConnectFailure;
using Place = SignInFailureTexts::Place;

// The briefs are measured against the dialog's strip by the window's tests.
constexpr std::array table{
    SignInFailureTexts{ConnectFailure::FileMissing, "Файл базы данных не найден.",
                       "Файл базы данных не найден.", "the database file is missing: %1",
                       Place::File},
    SignInFailureTexts{ConnectFailure::NotADatabase,
                       "Файл найден, но не открывается как база данных.", "Файл — не база данных.",
                       "the file is not a database: %1", Place::File},
    SignInFailureTexts{ConnectFailure::NoOracleRoute,
                       "Не найдены ни драйвер ODBC для Oracle, ни источник данных ODBC с таким "
                       "именем.",
                       "Нет драйвера ODBC и DSN.",
                       "no Oracle ODBC driver is installed and no ODBC data source is named %1",
                       Place::DataSource},
    SignInFailureTexts{ConnectFailure::CredentialsRefused,
                       "Сервер отклонил имя пользователя или пароль.", "Неверное имя или пароль.",
                       "the database %1 refused the user name %2 or its password",
                       Place::DataSource},
    SignInFailureTexts{ConnectFailure::SymbolicLink,
                       "Путь к базе данных — символическая ссылка; укажите сам файл.",
                       "Путь к БД — ссылка, не файл.",
                       "the database path is a symbolic link, which is never followed: %1",
                       Place::File},
    SignInFailureTexts{ConnectFailure::Folder, "Путь к базе данных ведёт к папке, а не к файлу.",
                       "Путь к БД ведёт к папке.", "the database path is a folder: %1",
                       Place::File},
    SignInFailureTexts{ConnectFailure::NotAPlainFile,
                       "Путь к базе данных ведёт не к обычному файлу (канал или устройство).",
                       "Путь к БД ведёт не к файлу.",
                       "the database path is not a plain file (a pipe or a device): %1",
                       Place::File},
    SignInFailureTexts{ConnectFailure::ReadOnlyFile,
                       "Файл базы данных доступен только для чтения: нужно право записи в него.",
                       "Файл БД только для чтения.",
                       "the database file cannot be written by this user: %1", Place::File},
    SignInFailureTexts{ConnectFailure::DamagedFile, "Файл базы данных повреждён или обрезан.",
                       "Файл БД повреждён.", "the database file is truncated or damaged: %1",
                       Place::File},
    SignInFailureTexts{ConnectFailure::FolderNotWritable,
                       "В папку базы данных нельзя записывать, а базе данных нужны в ней "
                       "служебные файлы.",
                       "Папка БД закрыта для записи.",
                       "the database's folder takes no new files, which the database needs: %1",
                       Place::File},
    SignInFailureTexts{ConnectFailure::Other, "Подключение не удалось.", "Подключение не удалось.",
                       "the connection to %1 did not open", Place::DataSource},
};

} // namespace

std::span<const SignInFailureTexts> allSignInFailureTexts() {
    return table;
}

const SignInFailureTexts& signInFailureTexts(upgrade::ConnectFailure failure) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [failure](const auto& row) { return row.failure == failure; });
    return found != table.end() ? *found : table.back();
}

} // namespace dbupdate::settings
