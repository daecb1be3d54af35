// The credentials dialog: database, user name, password and whether to remember it.
#pragma once

#include "settings/CredentialSettings.h"
#include "settings/SettingsStore.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dbupdate::gui {

// Fills itself from the settings when created and saves them once. Its owner calls saveSettings
// when done with it, to learn whether they were written; a dialog destroyed before that (an
// error on the way) saves them then, whether it was shown or not and whatever closed it.
class TFormPassword : public QDialog {
    Q_OBJECT

public:
    explicit TFormPassword(const settings::SettingsStore& store, QWidget* parent = nullptr);
    ~TFormPassword() override;

    // What the edits and the check box hold now.
    settings::CredentialSettings typed() const;

    // Puts `shown` in place of what the settings held.
    void fill(const settings::CredentialSettings& shown);

    // `brief` on the one line above the buttons, the whole `reason` in its tooltip; the dialog's
    // size and its other controls stay where they are. Nothing shows when `reason` is empty.
    void showFailure(const QString& brief, const QString& reason);

    // Saves what the dialog holds now, instead of when it is destroyed; returns why nothing was
    // written, if so.
    std::optional<settings::SettingsWriteFailure> saveSettings();

    // Saves as the dialog or the program closes; a failure is told on standard error, since
    // no window is left to show it.
    void saveSettingsOnClosing();

protected:
    // The focus goes to the first empty edit (the password when the others are filled).
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void EditDbChange(QLineEdit* edit);

    // Owned by this dialog as Qt children.
    QLineEdit* EditDb;
    QLineEdit* EditUser;
    QLineEdit* EditPassword;
    QCheckBox* CheckMemory;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QLabel* LabelFailure;

    const settings::SettingsStore& store_;
    bool saved_ = false;
};

} // namespace dbupdate::gui
