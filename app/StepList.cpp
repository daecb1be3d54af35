// The main window's list of listed steps.
#include "StepList.h"

#include <QHeaderView>

namespace dbupdate::app {

namespace {

QTableWidgetItem* readOnlyItem(std::string_view text) {
    auto* item = new QTableWidgetItem(QString::fromUtf8(text.data(), qsizetype(text.size())));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

StepList::StepList(QWidget* parent) : QTableWidget(0, 2, parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setColumnWidth(0, 300);
    setColumnWidth(1, 50);
}

void StepList::appendStep(std::string_view caption) {
    const int row = rowCount();
    insertRow(row);
    setItem(row, 0, readOnlyItem(caption));
    scrollToBottom();
}

void StepList::setOutcome(std::string_view outcome) {
    // An error rarely fits the 50-pixel column; the tooltip shows all of it.
    QTableWidgetItem* item = readOnlyItem(outcome);
    item->setToolTip(item->text());
    setItem(rowCount() - 1, 1, item);
}

} // namespace dbupdate::app
