// Answers the modal windows a window test expects, in order, from a short repeating timer; a
// window nobody expected, or a test that stalls, is closed so the test fails instead of hanging.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

class QWidget;

namespace dbupdate::testing {

class ModalAnswerer : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget* modal)>;

    ModalAnswerer();

    // The next modal window that appears gets this answer (which must close it).
    void expect(Answer answer) { answers_.push_back(std::move(answer)); }

    // Runs once every expected window was answered and no modal window has shown for a moment;
    // then every window still open is closed, so the message loop ends.
    void whenSettled(std::function<void()> check) { settled_ = std::move(check); }

    // Not settled while this says false (for example while a run goes on in the background).
    void settleOnlyWhen(std::function<bool()> ready) { ready_ = std::move(ready); }

    // One entry per modal window seen: its title, and for a message box " | " and its text.
    QStringList seen;
    QStringList unexpected;
    bool leftWindowsOpen = false; // the program did not close its own windows
    bool timedOut = false;

private:
    void tick();
    void closeEverything();

    QTimer timer_;
    int quietTicks_ = 0;
    QElapsedTimer total_;
    std::deque<Answer> answers_;
    std::function<void()> settled_;
    std::function<bool()> ready_;
    QPointer<QWidget> answered_;
};

// Answers: click a message box's only button; fill the credentials dialog.
ModalAnswerer::Answer clickOk();
ModalAnswerer::Answer cancelDialog();
// Replaces the dialog's texts (typed with the keyboard), sets the check box, clicks "Ok".
ModalAnswerer::Answer typeCredentials(const QString& dataSource, const QString& user,
                                      const QString& password, bool remember);

} // namespace dbupdate::testing
