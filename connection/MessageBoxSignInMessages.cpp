// Tells the operator about sign-in failures with modal message boxes.
#include "MessageBoxSignInMessages.h"

#include <QMessageBox>

namespace dbupdate::connection {

void MessageBoxSignInMessages::showWrongCredentials() {
    QMessageBox::critical(nullptr, QStringLiteral("Ошибка подключения к БД"),
                          QStringLiteral("Неверное имя пользователя или пароль!"));
}

} // namespace dbupdate::connection
