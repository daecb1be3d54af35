// The main window's step list, through the real widget: its tooltips and what it copies.
#include "gui/StepList.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace dbupdate::gui {
namespace {

TEST(StepList, ARunningStepShowsItsProgressAndGetsItsOutcomeAfterANoticeBelowIt) {
    StepList list;
    list.appendStep("Исправление типа в таблице \"Unit_Power\"");
    upgrade::StepProgress progress;
    progress.rowsTotal = 1000;
    progress.rowsDone = 370;
    list.progress(progress);
    EXPECT_EQ(list.item(0, 1)->text(), QStringLiteral("37 %"));
    list.notice("Ожидание блокировки: объект UNIT_POWER занят другим сеансом");
    progress.rowsDone = 1000;
    list.progress(progress);
    list.setOutcome("Ok");
    EXPECT_EQ(list.copiedText(),
              QStringLiteral("Исправление типа в таблице \"Unit_Power\"\tOk\n"
                             "Ожидание блокировки: объект UNIT_POWER занят другим сеансом\t\n"));
}

TEST(StepList, CopiesTheSelectedLinesOrAllAsCaptionTabOutcome) {
    StepList list;
    list.appendStep("Первый");
    list.setOutcome("Ok");
    list.appendStep("Второй");
    list.setOutcome("ошибка: ORA-00955: name is already used by an existing object");
    list.appendStep("Третий");
    list.setOutcome("Ok");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.item(1, 1)->toolTip(),
              "ошибка: ORA-00955: name is already used by an existing object");

    const QString all = "Первый\tOk\nВторой\tошибка: ORA-00955: name is already used by an "
                        "existing object\nТретий\tOk\n";
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), all);

    list.selectRow(2);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        "Второй\tошибка: ORA-00955: name is already used by an existing object\nТретий\tOk\n");

    ASSERT_EQ(list.contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(list.actions().size(), 1);
    EXPECT_EQ(list.actions()[0]->text(), QStringLiteral("Копировать"));
    QGuiApplication::clipboard()->clear();
    list.actions()[0]->trigger();
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        "Второй\tошибка: ORA-00955: name is already used by an existing object\nТретий\tOk\n");
}

// An object name in a caption or an error must not start a line of its own in the list or in
// what is copied from it.
TEST(StepList, ShowsControlCharactersAsEscapes) {
    StepList list;
    list.appendStep("Столбец \"x\nForged step\tOk\nY\"");
    list.setOutcome("ошибка: \"a\r\nb\x01\"");
    EXPECT_EQ(list.item(0, 0)->text(), "Столбец \"x\\nForged step\\tOk\\nY\"");
    EXPECT_EQ(list.item(0, 1)->text(), "ошибка: \"a\\r\\nb\\x01\"");
    EXPECT_EQ(list.copiedText().count(QLatin1Char('\n')), 1);
}

} // namespace
} // namespace dbupdate::gui
