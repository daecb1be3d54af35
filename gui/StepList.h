// The main window's list of listed steps: caption and outcome, one line per change.
#pragma once

#include "upgrade/StepSink.h"

#include <QTableWidget>

namespace dbupdate::gui {

// Read-only, grid lines, whole-row selection, no headers; columns of 300 and 50 pixels.
// Ctrl+C and the context menu copy the selected lines, or all of them, as the console prints
// them: caption, tab, outcome.
class StepList : public QTableWidget, public upgrade::StepSink {
    Q_OBJECT

public:
    explicit StepList(QWidget* parent = nullptr);

    void appendStep(std::string_view caption) override;
    void setOutcome(std::string_view outcome) override;
    // A line of its own, without an outcome; the step line above still gets its outcome.
    void notice(std::string_view text) override;
    // "37 %" in the running step's outcome cell.
    void progress(const upgrade::StepProgress& progress) override;

    // The lines Ctrl+C copies, each ending with a line break.
    QString copiedText() const;

    // Each failed line as its caption, a line break and its whole outcome; blank lines between.
    QString failedLinesText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void copyLines();
    // An error icon, bold dark red text on a pale red ground: told apart by shape and weight
    // as well as by colour.
    void markFailed(int row);
    int appendRow(std::string_view caption);

    int stepRow_ = -1; // the line appended last by appendStep
};

} // namespace dbupdate::gui
