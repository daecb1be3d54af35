// The credentials dialog: database, user name, password and whether to remember it.
#pragma once

#include "DialogCredentials.h"
#include "SettingsStore.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace dbupdate::connection {

// Fills itself from the settings when created and saves them when destroyed, whether it was
// shown or not and whatever closed it.
class TFormPassword : public QDialog {
    Q_OBJECT

public:
    explicit TFormPassword(const SettingsStore& store, QWidget* parent = nullptr);
    ~TFormPassword() override;

    // What the edits and the check box hold now.
    DialogCredentials typed() const;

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

    const SettingsStore& store_;
};

} // namespace dbupdate::connection
