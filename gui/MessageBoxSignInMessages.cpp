// Tells the operator about sign-in failures with modal message boxes.
#include "MessageBoxSignInMessages.h"

#include <QMessageBox>
#include <QTextDocument>

namespace dbupdate::gui {

void MessageBoxSignInMessages::showWrongCredentials(const QString& reason) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка подключения к БД"),
                    QStringLiteral("Неверное имя пользователя или пароль!"), QMessageBox::Ok);
    // As rich text made from plain, so that nothing in a provider's message reads as markup.
    box.setInformativeText(Qt::convertFromPlainText(reason));
    box.exec();
}

void MessageBoxSignInMessages::showSettingsNotSaved(const QString& reason) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Подключение к БД"), reason,
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace dbupdate::gui
