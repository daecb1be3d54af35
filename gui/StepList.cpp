// The main window's list of listed steps.
#include "StepList.h"

#include "upgrade/VisibleText.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <set>

namespace dbupdate::gui {

namespace {

// Control characters shown as escapes: a line feed in an object name must not start a line.
QTableWidgetItem* readOnlyItem(std::string_view text) {
    const std::string visible = upgrade::visibleText(text);
    auto* item = new QTableWidgetItem(QString::fromStdString(visible));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

StepList::StepList(QWidget* parent) : QTableWidget(0, 2, parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setColumnWidth(0, 300);
    setColumnWidth(1, 50);

    auto* copy = new QAction(QStringLiteral("Копировать"), this);
    copy->setObjectName(QStringLiteral("ActionCopy"));
    connect(copy, &QAction::triggered, this, &StepList::copyLines);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void StepList::copyLines() {
    QGuiApplication::clipboard()->setText(copiedText());
}

// Handled here rather than as the action's shortcut, which only works in the active window.
void StepList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copyLines();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

QString StepList::copiedText() const {
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.insert(index.row());
    if (rows.empty())
        for (int row = 0; row < rowCount(); ++row)
            rows.insert(row);
    QString text;
    for (int row : rows) {
        const QTableWidgetItem* outcome = item(row, 1);
        text += item(row, 0)->text() + QLatin1Char('\t') + (outcome ? outcome->text() : QString()) +
                QLatin1Char('\n');
    }
    return text;
}

int StepList::appendRow(std::string_view caption) {
    const int row = rowCount();
    insertRow(row);
    setItem(row, 0, readOnlyItem(caption));
    scrollToBottom();
    return row;
}

void StepList::appendStep(std::string_view caption) {
    stepRow_ = appendRow(caption);
}

void StepList::setOutcome(std::string_view outcome) {
    // An error rarely fits the 50-pixel column; the tooltip shows all of it.
    QTableWidgetItem* item = readOnlyItem(outcome);
    item->setToolTip(item->text());
    setItem(stepRow_, 1, item);
    if (outcome != "Ok")
        markFailed(stepRow_);
}

void StepList::markFailed(int row) {
    for (QTableWidgetItem* cell : {item(row, 0), item(row, 1)}) {
        cell->setBackground(QColor(0xff, 0xe4, 0xe1));
        cell->setForeground(QColor(0x9c, 0x00, 0x06));
        QFont bold = cell->font();
        bold.setBold(true);
        cell->setFont(bold);
        cell->setData(Qt::UserRole, true);
    }
    item(row, 0)->setIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
    item(row, 0)->setToolTip(item(row, 1)->text());
}

QString StepList::failedLinesText() const {
    QStringList failed;
    for (int row = 0; row < rowCount(); ++row)
        if (const QTableWidgetItem* outcome = item(row, 1);
            outcome && outcome->data(Qt::UserRole).toBool())
            failed << item(row, 0)->text() + QLatin1Char('\n') + outcome->text();
    return failed.join(QStringLiteral("\n\n"));
}

void StepList::progress(const upgrade::StepProgress& progress) {
    setItem(stepRow_, 1, readOnlyItem(std::to_string(progress.percent()) + " %"));
}

void StepList::notice(std::string_view text) {
    const int row = appendRow(text);
    item(row, 0)->setToolTip(item(row, 0)->text());
}

} // namespace dbupdate::gui
