// The credentials dialog, driven through its real widgets.
#include "gui/DialogCredentialsPrompt.h"
#include "gui/TFormPassword.h"
#include "settings/SignInFailureTexts.h"
#include "settings/SignInReasons.h"
#include "tests/gui/support/ModalAnswerer.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/settings/support/QtPrinting.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/MemoryCopies.h"
#include "upgrade/ConnectError.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace dbupdate::gui {
namespace {

using settings::CredentialsAnswer;
using settings::CredentialSettings;
using settings::Setting;
using settings::SettingsWriteFailure;
using settings::SettingValues;
using testing::ModalAnswerer;
using testing::SettingsFile;

template <typename Widget> Widget* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QLineEdit* edit(QWidget& dialog, const char* name) {
    return child<QLineEdit>(dialog, name);
}

const SettingValues everythingStored = {{Setting::DataSource, QStringLiteral("orcl")},
                                        {Setting::User, QStringLiteral("scott")},
                                        {Setting::Password, QStringLiteral("tiger")},
                                        {Setting::Remember, QStringLiteral("1")}};

TEST(TFormPassword, LayoutTextsAndTabOrder) {
    SettingsFile file;
    TFormPassword dialog(file.store());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Подключение к БД"));
    EXPECT_EQ(dialog.size(), QSize(209, 213));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(dialog.font().pixelSize(), 13);

    struct Expected {
        const char* name;
        QRect geometry;
        QString text; // hint for an edit, caption otherwise
    };
    const std::vector<Expected> controls = {
        {"EditDb", {8, 8, 193, 21}, QStringLiteral("База данных")},
        {"EditUser", {8, 54, 193, 21}, QStringLiteral("Пользователь")},
        {"EditPassword", {8, 84, 193, 21}, QStringLiteral("Пароль")},
        {"CheckMemory", {8, 128, 193, 17}, QStringLiteral("Запомнить пароль")},
        {"ButtonOk", {8, 168, 75, 25}, QStringLiteral("Ok")},
        {"ButtonCancel", {126, 168, 75, 25}, QStringLiteral("Отмена")},
    };
    QWidget* previous = nullptr;
    for (const Expected& control : controls) {
        SCOPED_TRACE(control.name);
        auto* widget = child<QWidget>(dialog, control.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), control.geometry);
        if (auto* lineEdit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(lineEdit->placeholderText(), control.text);
            EXPECT_TRUE(lineEdit->font().italic());
        } else {
            EXPECT_EQ(widget->property("text").toString(), control.text);
        }
        if (previous) {
            QWidget* next = previous->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            EXPECT_EQ(next, widget) << "tab order";
        }
        previous = widget;
    }

    QLineEdit* password = edit(dialog, "EditPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(
        password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
        '*');
}

TEST(TFormPassword, ShowsCentredOnTheScreenWithACloseButtonOnly) {
    SettingsFile file;
    TFormPassword dialog(file.store());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint offCentre =
        dialog.geometry().center() - dialog.screen()->availableGeometry().center();
    // A frame the platform adds moves the client area by the frame's own width only.
    EXPECT_LE(offCentre.manhattanLength(), 4);
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

// Every reason the sign-in can give: its brief whole on one line between the check box and the
// buttons, the whole reason in the tooltip, and nothing else moved.
TEST(TFormPassword, ShowsEveryReasonWholeInTheFreeStripWithoutMovingAnything) {
    struct Reason {
        std::string name;
        QString brief, whole;
    };
    std::vector<Reason> reasons;
    for (const settings::SignInFailureTexts& texts : settings::allSignInFailureTexts()) {
        const upgrade::ConnectError error(texts.failure, "ORA-12345: the provider's words");
        reasons.push_back({"kind-" + std::to_string(static_cast<int>(texts.failure)),
                           settings::connectFailureBrief(error),
                           settings::connectFailureReason(error)});
    }
    SettingsFile readable;
    reasons.push_back({"stored-password-refused", settings::storedPasswordRefusedBrief(),
                       settings::storedPasswordRefusedReason(readable.store())});
    for (const auto unread :
         {settings::SettingsReadFailure::Folder, settings::SettingsReadFailure::Unreadable,
          settings::SettingsReadFailure::NotIni})
        reasons.push_back({"settings-not-read-" + std::to_string(static_cast<int>(unread)),
                           settings::settingsNotReadBrief(unread),
                           settings::settingsNotReadReason(unread, readable.store())});

    for (const Reason& reason : reasons) {
        SCOPED_TRACE(reason.name);
        SettingsFile file;
        TFormPassword dialog(file.store());
        QList<QRect> before;
        const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls)
            before << control->geometry();
        auto* label = child<QLabel>(dialog, "LabelFailure");
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isHidden());

        dialog.showFailure(reason.brief, reason.whole);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

        EXPECT_FALSE(label->isHidden());
        EXPECT_EQ(label->text(), reason.brief) << "whole, never cut short";
        EXPECT_EQ(label->toolTip(), reason.whole);
        const QFontMetrics metrics = label->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
        EXPECT_LE(metrics.height(), label->contentsRect().height());
        const QRect strip(8, 146, 193, 21);
        EXPECT_TRUE(strip.contains(label->geometry())) << label->geometry().y();
        for (QWidget* control : {static_cast<QWidget*>(child<QCheckBox>(dialog, "CheckMemory")),
                                 static_cast<QWidget*>(child<QPushButton>(dialog, "ButtonOk"))})
            EXPECT_FALSE(control->geometry().intersects(label->geometry()));
        EXPECT_EQ(dialog.size(), QSize(209, 213));
        for (int i = 0; i < controls.size(); ++i)
            EXPECT_EQ(controls[i]->geometry(), before[i])
                << controls[i]->objectName().toStdString();
        testing::screenshot(&dialog, ("dialog-reason-" + reason.name).c_str());
    }
}

TEST(TFormPassword, FillsItselfFromTheSettings) {
    struct Case {
        const char* name;
        SettingValues stored;
        bool okEnabled;
        bool ticked;
    };
    SettingValues withoutPassword = everythingStored;
    withoutPassword[Setting::Password] = QString();
    withoutPassword[Setting::Remember] = QStringLiteral("0");
    const std::vector<Case> cases = {
        {"nothing stored: no change happens, so Ok starts enabled", {}, true, false},
        {"everything stored", everythingStored, true, true},
        {"no password stored", withoutPassword, false, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SettingsFile file;
        file.write(testCase.stored);
        TFormPassword dialog(file.store());
        const std::vector<std::pair<const char*, Setting>> edits = {
            {"EditDb", Setting::DataSource},
            {"EditUser", Setting::User},
            {"EditPassword", Setting::Password}};
        for (const auto& [name, setting] : edits) {
            const QString stored =
                testCase.stored.contains(setting) ? testCase.stored.at(setting) : QString();
            EXPECT_EQ(edit(dialog, name)->text(), stored) << name;
            EXPECT_EQ(edit(dialog, name)->font().italic(), stored.isEmpty()) << name;
        }
        EXPECT_EQ(child<QCheckBox>(dialog, "CheckMemory")->isChecked(), testCase.ticked);
        EXPECT_EQ(child<QPushButton>(dialog, "ButtonOk")->isEnabled(), testCase.okEnabled);
    }
}

TEST(TFormPassword, ClearingAnEditDisablesOkAndTurnsItItalic) {
    for (const char* name : {"EditDb", "EditUser", "EditPassword"}) {
        SCOPED_TRACE(name);
        SettingsFile file;
        file.write(everythingStored);
        TFormPassword dialog(file.store());
        dialog.show();
        QLineEdit* cleared = edit(dialog, name);
        auto* ok = child<QPushButton>(dialog, "ButtonOk");
        ASSERT_TRUE(ok->isEnabled());

        cleared->setFocus();
        cleared->selectAll();
        QTest::keyClick(cleared, Qt::Key_Delete);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_TRUE(cleared->font().italic());
        for (const char* other : {"EditDb", "EditUser", "EditPassword"}) {
            if (edit(dialog, other) != cleared) {
                EXPECT_FALSE(edit(dialog, other)->font().italic()) << other;
            }
        }

        QTest::keyClicks(cleared, QStringLiteral("x"));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(cleared->font().italic());
    }
}

TEST(TFormPassword, EveryDestroyedDialogSavesTheSettings) {
    struct Case {
        const char* name;
        SettingValues stored;
        SettingValues saved;
    };
    SettingValues notRemembered = everythingStored;
    notRemembered[Setting::Remember] = QStringLiteral("yes");
    SettingValues forgotten = everythingStored;
    forgotten[Setting::Password] = QString();
    forgotten[Setting::Remember] = QStringLiteral("0");
    const std::vector<Case> cases = {
        {"remembered password is written back", everythingStored, everythingStored},
        {"any other flag empties the password", notRemembered, forgotten},
        {"nothing stored writes an empty set",
         {},
         {{Setting::DataSource, QString()},
          {Setting::User, QString()},
          {Setting::Password, QString()},
          {Setting::Remember, QStringLiteral("0")}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SettingsFile file;
        file.write(testCase.stored);
        std::make_unique<TFormPassword>(file.store()).reset(); // never shown
        EXPECT_EQ(file.read(), testCase.saved);
    }
}

// The write as a dialog goes happens when it goes; nobody is left to ask, but it is not silent.
TEST(TFormPassword, ADestroyedDialogThatCannotSaveSaysSoOnStandardError) {
    SettingsFile file;
    file.makeUnwritable();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    std::make_unique<TFormPassword>(file.store()).reset();
    qInstallMessageHandler(previous);

    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Настройки подключения не сохранены: ")))
        << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains(QStringLiteral("используется то, что введено")));
}

TEST(DialogCredentialsPrompt, SavesWhatWasTypedOnEitherAnswer) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "Ok" : "Cancel");
        SettingsFile file;
        file.write(everythingStored);
        ModalAnswerer answerer;
        answerer.expect([accept](QWidget* dialog) {
            auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("EditUser"));
            user->setFocus();
            QTest::keyClicks(user, QStringLiteral("2"));
            auto* button = dialog->findChild<QPushButton*>(accept ? QStringLiteral("ButtonOk")
                                                                  : QStringLiteral("ButtonCancel"));
            QTest::mouseClick(button, Qt::LeftButton);
        });
        DialogCredentialsPrompt prompt(file.store());
        const std::optional<CredentialSettings> answer = prompt.ask({}).typed;

        EXPECT_EQ(answer.has_value(), accept);
        if (answer) {
            EXPECT_EQ(answer->user, QStringLiteral("scott2"));
        }
        EXPECT_EQ(file.read().at(Setting::User), QStringLiteral("scott2"));
        EXPECT_EQ(answerer.seen, QStringList{QStringLiteral("Подключение к БД")});
        EXPECT_FALSE(answerer.timedOut);
    }
}

// A password typed and not remembered leaves no UTF-16 copy once the answer is let go,
// whichever button closed the dialog.
TEST(DialogCredentialsPrompt, LeavesNoCopyOfATypedPasswordOnEitherAnswer) {
    if (!testing::memoryScanIsPractical())
        GTEST_SKIP() << "the sanitizer's shadow memory is too large to scan";
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "Ok" : "Cancel");
        // Typed key by key, so that the test holds no UTF-16 copy of it.
        const std::string typed =
            "Pw" + std::to_string(::getpid()) + "-typed-marker-" + (accept ? "ok" : "cancel");
        const std::string pattern = testing::utf16Of(typed);
        SettingsFile file;
        file.write({{Setting::DataSource, QStringLiteral("orcl")},
                    {Setting::User, QStringLiteral("scott")},
                    {Setting::Remember, QStringLiteral("0")}});
        int copiesWhileShown = 0;
        ModalAnswerer answerer;
        answerer.expect([&](QWidget* dialog) {
            QLineEdit* password = edit(*dialog, "EditPassword");
            password->setFocus();
            for (char key : typed)
                QTest::keyClick(password, key);
            copiesWhileShown = testing::copiesInMemory(pattern);
            QTest::mouseClick(child<QPushButton>(*dialog, accept ? "ButtonOk" : "ButtonCancel"),
                              Qt::LeftButton);
        });
        EXPECT_EQ(DialogCredentialsPrompt(file.store()).ask({}).typed.has_value(), accept);
        EXPECT_FALSE(answerer.timedOut);
        EXPECT_EQ(copiesWhileShown, 1) << "the edit's text is not where the scan looks";
        EXPECT_EQ(testing::copiesInMemory(pattern), 0);
    }
}

TEST(DialogCredentialsPrompt, ShowsTheReasonAndWhatWasTypedAndTellsWhenNothingWasSaved) {
    SettingsFile file;
    file.makeUnwritable();
    const QString reason =
        QStringLiteral("Сервер отклонил имя пользователя или пароль.\nORA-01017");
    const QString brief = QStringLiteral("Неверное имя или пароль.");
    QString shownBrief;
    QString shownReason;
    QString shownUser;
    ModalAnswerer answerer;
    answerer.expect([&](QWidget* dialog) {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("LabelFailure"));
        shownBrief = label->text();
        shownReason = label->toolTip();
        shownUser = dialog->findChild<QLineEdit*>(QStringLiteral("EditUser"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ButtonOk")),
                          Qt::LeftButton);
    });
    DialogCredentialsPrompt prompt(file.store());
    const CredentialsAnswer answer =
        prompt.ask({reason,
                    CredentialSettings{QStringLiteral("orcl"), QStringLiteral("typed"),
                                       QStringLiteral("pw"), false},
                    brief});

    EXPECT_EQ(shownBrief, brief);
    EXPECT_EQ(shownReason, reason);
    EXPECT_EQ(shownUser, QStringLiteral("typed"));
    ASSERT_TRUE(answer.typed.has_value());
    EXPECT_EQ(answer.typed->user, QStringLiteral("typed"));
    EXPECT_EQ(answer.notSaved, SettingsWriteFailure::NotWritable);
    EXPECT_FALSE(answerer.timedOut);
}

} // namespace
} // namespace dbupdate::gui
