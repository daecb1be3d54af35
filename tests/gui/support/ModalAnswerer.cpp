// Answers the modal windows a window test expects.
#include "ModalAnswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace dbupdate::testing {

namespace {

constexpr int tickMilliseconds = 20;
// Counted in ticks, not time: ticks only happen while a message loop runs, so a long sign-in
// or run can never look like a quiet moment.
constexpr int settleTicks = 15;
constexpr int giveUpMilliseconds = 20000;

QString describe(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        return box->windowTitle() + QStringLiteral(" | ") + box->text();
    return modal->windowTitle();
}

template <typename Widget> Widget* child(QWidget* parent, const char* name) {
    auto* found = parent->findChild<Widget*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s in %s", name, qPrintable(parent->windowTitle()));
    return found;
}

void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

ModalAnswerer::ModalAnswerer() {
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::tick);
    timer_.start(tickMilliseconds);
    total_.start();
}

void ModalAnswerer::tick() {
    if (total_.elapsed() > giveUpMilliseconds) {
        timedOut = true;
        closeEverything();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != answered_) {
        quietTicks_ = 0;
        answered_ = modal;
        seen << describe(modal);
        if (answers_.empty()) {
            unexpected << describe(modal);
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        answer(modal);
        return;
    }
    if (modal || !answers_.empty() || (ready_ && !ready_())) {
        quietTicks_ = 0;
        return;
    }
    if (++quietTicks_ < settleTicks)
        return;
    if (settled_)
        std::exchange(settled_, nullptr)();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) {
            leftWindowsOpen = true;
            window->close();
        }
}

void ModalAnswerer::closeEverything() {
    if (QWidget* modal = QApplication::activeModalWidget())
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    else
        QApplication::closeAllWindows();
}

ModalAnswerer::Answer clickOk() {
    return [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            qFatal("expected a message box, got %s", qPrintable(modal->windowTitle()));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
}

ModalAnswerer::Answer cancelDialog() {
    return [](QWidget* modal) {
        QTest::mouseClick(child<QPushButton>(modal, "ButtonCancel"), Qt::LeftButton);
    };
}

ModalAnswerer::Answer typeCredentials(const QString& dataSource, const QString& user,
                                      const QString& password, bool remember) {
    return [=](QWidget* modal) {
        retype(child<QLineEdit>(modal, "EditDb"), dataSource);
        retype(child<QLineEdit>(modal, "EditUser"), user);
        retype(child<QLineEdit>(modal, "EditPassword"), password);
        auto* check = child<QCheckBox>(modal, "CheckMemory");
        if (check->isChecked() != remember)
            QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(modal, "ButtonOk"), Qt::LeftButton);
    };
}

} // namespace dbupdate::testing
