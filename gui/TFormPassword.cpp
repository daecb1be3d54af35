// The credentials dialog.
#include "TFormPassword.h"

#include "FormFont.h"
#include "settings/SignInReasons.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace dbupdate::gui {

namespace {

constexpr int controlLeft = 8;
constexpr int controlWidth = 193;
constexpr int editHeight = 21;

QLineEdit* createEdit(QWidget* parent, const char* name, int top, const QString& hint) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(controlLeft, top, controlWidth, editHeight);
    edit->setPlaceholderText(hint);
    QFont italic = edit->font();
    italic.setItalic(true);
    edit->setFont(italic);
    return edit;
}

QPushButton* createButton(QWidget* parent, const char* name, int buttonLeft, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(buttonLeft, 168, 75, 25);
    return button;
}

} // namespace

TFormPassword::TFormPassword(const settings::SettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setWindowTitle(QStringLiteral("Подключение к БД"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(formFont());
    setFixedSize(209, 213);
    // Placed here, so that showing it never guesses a frame and puts it off centre.
    move(screen()->availableGeometry().center() - rect().center());

    EditDb = createEdit(this, "EditDb", 8, QStringLiteral("База данных"));
    EditUser = createEdit(this, "EditUser", 54, QStringLiteral("Пользователь"));
    EditPassword = createEdit(this, "EditPassword", 84, QStringLiteral("Пароль"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    CheckMemory = new QCheckBox(QStringLiteral("Запомнить пароль"), this);
    CheckMemory->setObjectName(QStringLiteral("CheckMemory"));
    CheckMemory->setGeometry(controlLeft, 128, controlWidth, 17);

    ButtonOk = createButton(this, "ButtonOk", 8, QStringLiteral("Ok"));
    ButtonCancel = createButton(this, "ButtonCancel", 126, QStringLiteral("Отмена"));

    // The free strip between the check box and the buttons.
    LabelFailure = new QLabel(this);
    LabelFailure->setObjectName(QStringLiteral("LabelFailure"));
    LabelFailure->setGeometry(controlLeft, 148, controlWidth, 17);
    LabelFailure->setTextFormat(Qt::PlainText);
    LabelFailure->setStyleSheet(QStringLiteral("color: #b00000"));
    LabelFailure->hide();
    // Enter in any edit signs in once all three are filled.
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(EditDb, EditUser);
    setTabOrder(EditUser, EditPassword);
    setTabOrder(EditPassword, CheckMemory);
    setTabOrder(CheckMemory, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);

    for (QLineEdit* edit : {EditDb, EditUser, EditPassword})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditDbChange(edit); });

    FormCreate();
}

TFormPassword::~TFormPassword() {
    FormDestroy();
}

settings::CredentialSettings TFormPassword::typed() const {
    return settings::CredentialSettings{EditDb->text(), EditUser->text(), EditPassword->text(),
                                        CheckMemory->isChecked()};
}

void TFormPassword::fill(const settings::CredentialSettings& shown) {
    EditPassword->setText(shown.password);
    EditUser->setText(shown.user);
    EditDb->setText(shown.dataSource);
    CheckMemory->setChecked(shown.remember);
}

void TFormPassword::showFailure(const QString& brief, const QString& reason) {
    LabelFailure->setText(brief);
    LabelFailure->setToolTip(reason);
    LabelFailure->setVisible(!reason.isEmpty());
}

std::optional<settings::SettingsWriteFailure> TFormPassword::saveSettings() {
    saved_ = true;
    return typed().save(store_);
}

void TFormPassword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    for (QLineEdit* edit : {EditDb, EditUser, EditPassword})
        if (edit->text().isEmpty()) {
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
    EditPassword->setFocus(Qt::OtherFocusReason);
}

void TFormPassword::FormCreate() {
    // Each change runs EditDbChange, so "Ok" ends up enabled only when all three are filled.
    fill(settings::CredentialSettings::load(store_));
}

void TFormPassword::saveSettingsOnClosing() {
    // Nothing is left on screen to tell it in, so it goes where the settings warnings go.
    if (const auto failure = saveSettings())
        qWarning().noquote() << settings::settingsNotSavedOnClosing(*failure, store_);
}

void TFormPassword::FormDestroy() {
    if (!saved_)
        saveSettingsOnClosing();
}

void TFormPassword::EditDbChange(QLineEdit* edit) {
    QFont font = edit->font();
    font.setItalic(edit->text().isEmpty());
    edit->setFont(font);
    ButtonOk->setEnabled(!EditDb->text().isEmpty() && !EditUser->text().isEmpty() &&
                         !EditPassword->text().isEmpty());
}

} // namespace dbupdate::gui
