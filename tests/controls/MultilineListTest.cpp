// The multi-line list: row heights from explicit line breaks, the selection by mouse and keyboard,
// scrolling by lines, pages and the wheel, header dividers and shrinking.
#include "ControlsTestSupport.h"
#include "controls/CMultilineList.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QWidget>

using namespace controls;
using namespace controls::test;
using namespace platform::ui;

namespace {

// Sends mouse, key, wheel and scroll messages to a list and compares selection, focus row, offsets
// and heights with values computed from the font. The fixture shows a list of 2 columns and 20
// rows with "row n" in the first column, and keeps the font's line height, so a row of one line is
// expected to be line + 5 high. Notifications are read from the recording parent. Tests that
// depend on a particular font or width build their own list or call the eliding function directly.
struct ListFixture : ::testing::Test
{
    Recorder host;
    CMultilineList list{&host};
    int line = 0;

    void SetUp() override
    {
        list.SetDlgCtrlID(1500);
        list.setGeometry(0, 0, 300, 200);
        host.show();
        list.show();
        list.SetSize(2, 20);
        for (int r = 0; r < 20; ++r)
            list.SetItemText(0, r, QStringLiteral("row %1").arg(r));
        line = QFontMetrics(list.font()).height();
    }
    // Aims just inside the top left corner of the row's first cell, in the list's own coordinates.
    // A row outside the view has to be scrolled in first.
    void click(int row, WPARAM flags = 0)
    {
        const QRect cell = list.GetCellRect(0, row);
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(cell.left() + 5, cell.top() + 2));
    }
    std::vector<int> selection() const { return list.GetSelection(); }
};

} // namespace

TEST_F(ListFixture, RowHeightIsTheTallestCellPlusFive)
{
    EXPECT_EQ(list.GetRowHeight(0), line + 5);
    list.SetItemText(1, 3, QStringLiteral("one\ntwo\nthree and a long line that is clipped, not wrapped at all"));
    // The explicit breaks make three lines, and the long third one adds no more. The taller cell
    // in column 1 sets the height for the whole row.
    EXPECT_EQ(list.GetRowHeight(3), 3 * line + 5);
    // A cell never filled reads as a single space, and so does one outside the grid, so the text
    // alone cannot tell them apart.
    EXPECT_EQ(list.GetItemText(1, 4), QStringLiteral(" "));
    // Outside the grid: refused.
    EXPECT_FALSE(list.SetItemText(2, 0, QStringLiteral("x")));
    // Arguments are column, then row, both from 0: in a grid of 2 by 20, column 2 and row 20 are
    // the first ones refused.
    EXPECT_FALSE(list.SetItemText(0, 20, QStringLiteral("x")));
    EXPECT_EQ(list.GetItemText(0, 20), QStringLiteral(" "));
}

// A row holds its lines as the cell draws them, also in a font whose lines add up to more than
// whole line heights.
TEST(MultilineList, RowsHoldEveryLineAsDrawn)
{
    for (const QFont &font :
         {QApplication::font(), platform::ui::FontFromLogFont(MakeLogFont(QStringLiteral("Arial"), -11))}) {
        QWidget host;
        host.setFont(font);
        CMultilineList list{&host};
        list.SetSize(1, 1);
        const QString text = QStringLiteral("one_\ntwo_\nthree_");
        list.SetItemText(0, 0, text);
        // The 1000 pixel rectangle is far larger than the text, so the result is the height of the
        // drawn lines and not a limit set by the rectangle.
        const QRect drawn = QFontMetrics(font).boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, text);
        // A taller row is allowed; a shorter one would cut the last line.
        EXPECT_GE(list.GetRowHeight(0), drawn.height() + 5) << font.family().toStdString();
    }
}

TEST_F(ListFixture, ClicksMakeDistinctSelectionsAndNotifyTheParent)
{
    click(5);
    EXPECT_EQ(selection(), (std::vector<int>{5}));
    click(2, MK_SHIFT);
    // The selection keeps the order of picking, from the anchor 5 towards the clicked row 2, and
    // is not sorted.
    EXPECT_EQ(selection(), (std::vector<int>{5, 4, 3, 2}));
    EXPECT_EQ(list.GetFocusedRow(), 2);
    // Control on a selected row takes it out and leaves the order of the others; on an unselected
    // row, such as 9 below, it appends.
    click(4, MK_CONTROL);
    EXPECT_EQ(selection(), (std::vector<int>{5, 3, 2}));
    click(9, MK_CONTROL);
    EXPECT_EQ(selection(), (std::vector<int>{5, 3, 2, 9}));

    // Below the last row: nothing selected, no focus, still notified.
    list.SetSize(2, 3);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 190));
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(list.GetFocusedRow(), -1);
    Recorder::pump();
    // Four calls of click() and the click below the rows make five notifications, so shrinking the
    // list sent none.
    EXPECT_EQ(host.count(WM_COMMAND, 1500), 5);
    for (const auto &s : host.seen) {
        if (s.message == WM_COMMAND) {
            EXPECT_EQ(HIWORD(s.wParam), 1);
        }
    }
}

TEST_F(ListFixture, ShiftArrowsExtendWithoutRepeats)
{
    click(0);
    // The list follows Shift from the key messages it receives, so it counts as held until the
    // WM_KEYUP below.
    list.SendMessage(WM_KEYDOWN, VK_SHIFT);
    for (int i = 0; i < 3; ++i)
        list.SendMessage(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 2, 3}));
    // Going back up moves the focus from 3 to 2 over a row already selected: it is not added
    // again, and row 3 is not dropped.
    list.SendMessage(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.GetFocusedRow(), 2);
    list.SendMessage(WM_KEYUP, VK_SHIFT);
    list.SendMessage(WM_KEYDOWN, VK_DOWN);
    // Without Shift the arrow replaces the selection: focus 2 moves to 3, and 3 alone remains.
    EXPECT_EQ(selection(), (std::vector<int>{3}));
    list.SendMessage(WM_KEYDOWN, VK_CONTROL);
    list.SendMessage(WM_KEYDOWN, 'A');
    EXPECT_EQ(list.GetSelectedCount(), 20);
    EXPECT_EQ(list.GetFocusedRow(), 19);
}

TEST_F(ListFixture, ScrollsByRowsAndStopsAtTheEnd)
{
    const int row = line + 5;
    // The cast keeps the bits of the negative delta in the high word. The sign alone decides the
    // step: -360 moves one row down, and a delta of 1 moves one row back.
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<std::uint16_t>(-360)), 0);
    EXPECT_EQ(list.GetVerticalOffset(), row);
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 1), 0);
    EXPECT_EQ(list.GetVerticalOffset(), 0);

    const int total = 20 * row;
    const int page = list.GetDataRect().height();
    // The rows must overflow the page, or there would be nothing to scroll.
    ASSERT_LT(page, total);
    for (int i = 0; i < 40; ++i)
        list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0));
    // Stops once the rows from the first visible one fit the page.
    EXPECT_GT(list.GetVerticalOffset() + page, total - row);
    // Line steps stop on a row boundary, so the offset may pass total - page by up to one row.
    EXPECT_LE(list.GetVerticalOffset(), total - page + row);
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0));
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0));
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0));
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0));
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0));
    // Paging is cut off at the exact end instead, so the offset equals total - page.
    EXPECT_EQ(list.GetVerticalOffset(), total - page);
    EXPECT_TRUE(list.VerticalBar()->isVisible());
    EXPECT_EQ(list.VerticalBar()->value(), total - page);
}

TEST_F(ListFixture, DividerDragResizesLiveAndMeasuresOnRelease)
{
    QHeaderView *header = list.Header();
    ASSERT_EQ(header->count(), 2);
    list.SetColumnTitle(0, QStringLiteral("Task"));
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Task"));
    header->resizeSection(0, 160);
    EXPECT_EQ(list.GetColumnWidth(0), 160);
    // The width already changed during the drag; the release at the divider is what makes the list
    // measure its rows again.
    release(header->viewport(), QPoint(160, 5));
    EXPECT_EQ(list.GetRowHeight(0), line + 5);
    EXPECT_EQ(list.GetCellRect(1, 0).left(), list.GetDataRect().left() + 160);
}

TEST_F(ListFixture, ShrinkingKeepsTheFocusRowAndDeletingMovesCellsUp)
{
    // Row 15 is scrolled into view so that the click lands on its cell.
    list.EnsureRowVisible(15);
    click(15);
    list.SetSize(2, 10);
    // The focus row may lie past the end after shrinking: 15 is kept although the last row is now
    // 9.
    EXPECT_EQ(list.GetFocusedRow(), 15);
    EXPECT_EQ(list.GetItemText(0, 12), QStringLiteral(" "));

    list.SetItemData(4, 44);
    list.SetItemData(5, 55);
    list.DeleteRow(4);
    EXPECT_EQ(list.GetItemText(0, 4), QStringLiteral("row 5"));
    EXPECT_EQ(list.GetItemData(4), 55u);
    // Deleting brings the focus back into range: nine rows remain, so 15 becomes 8, and the
    // selection follows.
    EXPECT_EQ(list.GetFocusedRow(), 8);
    EXPECT_EQ(selection(), (std::vector<int>{8}));
    // Both -1 and 9 lie outside the remaining rows 0 to 8, so no row is removed.
    list.DeleteRow(-1);
    list.DeleteRow(9);
    int columns = 0, rows = 0;
    list.GetSize(columns, rows);
    EXPECT_EQ(rows, 9);
}

// A line too wide for its cell ends in an ellipsis, each line on its own; lines that fit stay.
TEST(MultilineList, WideLinesEndInAnEllipsis)
{
    const QFontMetrics metrics(QApplication::font());
    const QString wide = QStringLiteral("/home/user/Videos/a rather long name of a clip.mp4");
    // Half of the measured width forces a cut whatever the font is.
    const int width = metrics.horizontalAdvance(wide) / 2;
    const QString shown = CMultilineList::ElideLines(QStringLiteral("short\n") + wide, metrics, width);
    const QStringList lines = shown.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("short"));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // Without its last character, the ellipsis, the line must be an unchanged beginning of the
    // original.
    EXPECT_TRUE(wide.startsWith(lines[1].chopped(1)));
    EXPECT_LE(metrics.horizontalAdvance(lines[1]), width);
    // A width exactly equal to the text's counts as fitting.
    EXPECT_EQ(CMultilineList::ElideLines(wide, metrics, metrics.horizontalAdvance(wide)), wide);
}

// The scrolled height follows every change of a row's height, also after rows shrink and grow.
TEST_F(ListFixture, TotalHeightFollowsChangedRows)
{
    const int row = line + 5;
    const int page = list.GetDataRect().height();
    EXPECT_EQ(list.VerticalBar()->maximum(), 20 * row - page);
    list.SetItemText(1, 7, QStringLiteral("a\nb\nc"));
    // Nineteen rows of one line and one of three lines, 3 * line + 5, less the visible page.
    EXPECT_EQ(list.VerticalBar()->maximum(), 19 * row + 3 * line + 5 - page);
    list.SetItemText(1, 7, QStringLiteral("a"));
    list.SetSize(2, 30);
    // Row 7 is back to one line and ten rows were added, so a height left over from either change
    // would show here.
    EXPECT_EQ(list.VerticalBar()->maximum(), 30 * row - page);
    list.DeleteRow(0);
    EXPECT_EQ(list.VerticalBar()->maximum(), 29 * row - page);
}
