// The two list pickers: the callback of a choice, the grey row that follows the scroll
// position, and the row cell's hover.
#include "settings/pages/RQSelectedLanguageCell.h"
#include "settings/pages/RQSelectedLanguageViewController.h"
#include "settings/pages/RQSelectedTitleManagerViewController.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "ui/controls/RQColor.h"
#include "ui/windows/Popover.h"

#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

// Each case gives a scroll offset y, a row count and the row grey now, and expects the row to
// grey, or nullopt to leave it. Rows are 32 high, so the row pointed at is (y + 32) / 32
// truncated. A result equal to the current row, or to the last row (count - 1), gives nullopt. At
// y 0, row 0 is returned even when it is already grey, unless it is the last row of a list of one.
TEST(ListPicker, GreyRowForTheScrollPosition)
{
    // y is the scroll offset, count the number of rows, lastRow the row grey now, and row the
    // expected answer, with nullopt meaning no change.
    const struct
    {
        double y;
        qint64 count;
        qint64 lastRow;
        std::optional<qint64> row;
    } cases[] = {
        {0, 5, 0, 0},             // at the top: row 0, even when already grey
        {0, 5, 2, 0},             // back to the top
        {10, 5, 0, 1},            // (10 + 32) / 32 = 1.3 -> 1
        {10, 5, 1, std::nullopt}, // unchanged
        {64, 5, 1, 3},            // (64 + 32) / 32 = 3
        {64, 4, 1, std::nullopt}, // 3 is the last row of four: never greyed
        {96, 5, 3, std::nullopt}, // row 4 of five is the last
        {1, 2, 0, std::nullopt},  // two rows: row 1 is the last
        {0, 0, 0, 0},             // an empty list always passes
        {0, 1, 0, std::nullopt},  // one row: (1 - 1) > 0 fails
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RQListPickerViewController::greyRowForScroll(c.y, c.count, c.lastRow), c.row)
            << "y " << c.y << " count " << c.count << " last " << c.lastRow;
    }
}

// Eight rows in a 100-high picker overflow, so the vertical scroll bar drives greyRowForScroll.
// Offset 10 greys row 1, 64 greys row 3, and 0 greys row 0 again, while the row grey before turns
// back to white.
TEST(ListPicker, TitlePickerGreysTheRowItsScrollPointsAt)
{
    TestHome home;
    RQSelectedTitleManagerViewController picker;
    QStringList list;
    for (int i = 0; i < 8; ++i)
        list << QStringLiteral("item %1").arg(i);
    picker.setListArray(list);
    picker.setFixedSize(120, 100);
    picker.show();
    EXPECT_EQ(picker.cellAt(0)->backgroundColor(), RQColor::lightGrayColor());
    EXPECT_EQ(picker.cellAt(1)->backgroundColor(), QColor(Qt::white));

    QScrollBar* bar = picker.listTableView()->verticalScrollBar();
    // setValue clamps to the maximum, so without room past 64 the later steps would test a smaller
    // offset than they claim.
    ASSERT_GT(bar->maximum(), 64);
    bar->setValue(10);
    EXPECT_EQ(picker.lastRow(), 1);
    EXPECT_EQ(picker.cellAt(1)->backgroundColor(), RQColor::lightGrayColor());
    EXPECT_EQ(picker.cellAt(0)->backgroundColor(), QColor(Qt::white));
    bar->setValue(64);
    EXPECT_EQ(picker.lastRow(), 3);
    bar->setValue(0);
    EXPECT_EQ(picker.lastRow(), 0);
    EXPECT_EQ(picker.cellAt(0)->backgroundColor(), RQColor::lightGrayColor());
}

// Two 32-high rows take 64 of the 100 points, so the scroll bar has no range and row 0 stays grey
// from the start.
TEST(ListPicker, TwoRowsInAHundredPointsDoNotScroll)
{
    TestHome home;
    RQSelectedTitleManagerViewController picker;
    picker.setListArray({QStringLiteral("Baidu"), QStringLiteral("Google")});
    picker.setFixedSize(120, 100);
    picker.show();
    EXPECT_EQ(picker.listTableView()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(picker.lastRow(), 0);
    EXPECT_EQ(picker.cellAt(0)->backgroundColor(), RQColor::lightGrayColor());
    EXPECT_EQ(picker.listTableView()->rowHeight(1), 32);
}

// The picker is shown in a popover next to an anchor window. calls collects every (text, row) pair
// the block receives, so the test can check there is exactly one both right after the click and
// after the popover has gone.
TEST(ListPicker, AClickReportsItsRowOnceAndClosesThePicker)
{
    TestHome home;
    QWidget anchor;
    anchor.setGeometry(300, 300, 100, 30);
    anchor.show();
    auto* picker = new RQSelectedLanguageViewController();
    picker->setListArray({{QStringLiteral("0"), QStringLiteral("Chinese"), {}},
                          {QStringLiteral("3"), QStringLiteral("English"), {}}});
    picker->setFixedSize(180, 200);
    QList<QPair<QString, qint64>> calls;
    picker->setSelectedBlock([&](const QString& text, qint64 row) { calls.append({text, row}); });
    // The QPointer clears when the popover is deleted, which is what the later wait relies on.
    QPointer<Popover> popover = Popover::present(picker, &anchor);
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));

    QTest::mouseClick(picker->cellAt(1), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(calls.size(), 1);
    // The block gets the display text and the table row, 1, not the first field "3" of that entry.
    EXPECT_EQ(calls.first(), (QPair<QString, qint64>{QStringLiteral("English"), 1}));
    EXPECT_TRUE(waitUntil([&] { return !popover; }));
    EXPECT_EQ(calls.size(), 1);
}

// With no entries no row exists, selecting row 0 is refused with false, and the selection block
// never runs.
TEST(ListPicker, AnEmptyListOffersNothing)
{
    TestHome home;
    RQSelectedLanguageViewController picker;
    int calls = 0;
    picker.setSelectedBlock([&](const QString&, qint64) { ++calls; });
    picker.setListArray({});
    picker.show();
    EXPECT_EQ(picker.listTableView()->rowCount(), 0);
    EXPECT_FALSE(picker.tableViewShouldSelectRow(0));
    EXPECT_EQ(calls, 0);
}

// Entering sets flag 1, a blue fill built from the RGB fractions 68, 130 and 239 over 255, and a
// pointing-hand cursor; leaving sets flag 0 and restores white and the arrow.
TEST(ListPicker, TheCellTurnsBlueUnderThePointer)
{
    TestHome home;
    RQSelectedLanguageCell cell;
    EXPECT_EQ(cell.fillColor(), QColor(Qt::white));
    cell.mouseEntered();
    EXPECT_EQ(cell.flag(), 1);
    EXPECT_EQ(cell.fillColor(), QColor::fromRgbF(68 / 255.f, 130 / 255.f, 239 / 255.f));
    EXPECT_EQ(cell.cursor().shape(), Qt::PointingHandCursor);
    cell.mouseExited();
    EXPECT_EQ(cell.flag(), 0);
    EXPECT_EQ(cell.fillColor(), QColor(Qt::white));
    EXPECT_EQ(cell.cursor().shape(), Qt::ArrowCursor);
}
