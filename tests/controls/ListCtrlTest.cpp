// The skinned lists: cell texts shortened by the ellipsis mode, reordering by drag and drop with the
// rows' data, auto-scrolling while dragging, the owner's notifications, the recovery list's open
// button and its drag out.
#include "ControlsTestSupport.h"
#include "controls/CSkinListBox.h"
#include "controls/CSkinListCtrl.h"
#include "core/RegisteredMessages.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ModalHook.h"

#include <QScrollBar>
#include <QTemporaryDir>

using namespace controls;
using namespace controls::test;
using namespace platform::ui;

namespace {

int fixedWidth(const QString &text)
{
    return static_cast<int>(text.size());
}

struct ListCtrlFixture : ::testing::Test
{
    Recorder host;
    CSkinListCtrl list{&host};

    void fill(int rows)
    {
        list.setGeometry(0, 0, 300, 240);
        host.show();
        list.show();
        list.SetItemHeight(20);
        if (list.GetColumnCount() == 0) {
            list.InsertColumn(0, QStringLiteral("Name"), 150);
            list.InsertColumn(1, QStringLiteral("Size"), 100);
        }
        for (int r = 0; r < rows; ++r) {
            list.InsertItem(r, QStringLiteral("row %1").arg(r));
            list.SetItemText(r, 1, QStringLiteral("%1 kB").arg(r));
            list.SetItemData(r, static_cast<std::uintptr_t>(1000 + r));
        }
        Recorder::pump();
        host.seen.clear();
    }
    QPoint centreOf(int row) const { return list.GetItemRect(row).center(); }
    void drag(std::initializer_list<int> rows, QPoint to)
    {
        bool first = true;
        for (int r : rows) {
            list.SelectItem(r, 1, first);
            first = false;
        }
        const QPoint from = centreOf(*rows.begin());
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), from.y()));
        list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), from.y() + 12));
        ASSERT_TRUE(list.IsDragging());
        list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKEPOINTLPARAM(to.x(), to.y()));
        list.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(to.x(), to.y()));
        EXPECT_FALSE(list.IsDragging());
        Recorder::pump();
    }
    int codes(WPARAM code) const
    {
        int n = 0;
        for (const auto &s : host.seen)
            if (s.message == WM_SKIN_LIST_CTRL_CMD && s.wParam == code)
                ++n;
        return n;
    }
    std::vector<std::uintptr_t> data() const
    {
        std::vector<std::uintptr_t> out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out.push_back(list.GetItemData(r));
        return out;
    }
};

} // namespace

TEST(SkinListCtrl, EllipsisModesShortenTooWideTexts)
{
    const QString path = QStringLiteral("/home/user/videos/holiday_clip.mp4");
    struct Case
    {
        int mode;
        int width;
        const char *shown;
    } cases[] = {
        {1, 22, "...os/holiday_clip.mp4"}, // the end of the path
        {6, 20, "/home/user/vid...mp4"},   // the start, then the extension without its dot
        {5, 20, ".../holiday_clip.mp4"},   // the end up to its dot, then the extension
        {1, 5, "...p4"},
        {5, 5, "...mp4"}, // the body runs out first: the extension stays whole
        {6, 5, "...mp4"},
        {2, 12, "/home/use..."},
        {0, 5, "/home/user/videos/holiday_clip.mp4"},
        {1, 34, "/home/user/videos/holiday_clip.mp4"}, // fits: unchanged
        {6, 40, "/home/user/videos/holiday_clip.mp4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " width " << c.width);
        EXPECT_EQ(ShortenCellText(path, c.width, c.mode, fixedWidth), QString::fromLatin1(c.shown));
    }
    // A name without an extension keeps no suffix.
    EXPECT_EQ(ShortenCellText(QStringLiteral("/a.b/README_FIRST"), 10, 5, fixedWidth), QStringLiteral("...E_FIRST"));

    CSkinListCtrl list;
    EXPECT_EQ(list.SetEllipsisMode(6), 1);
    EXPECT_EQ(list.SetEllipsisMode(3), 0);
    EXPECT_EQ(list.SetEllipsisMode(7), 0);
    EXPECT_EQ(list.GetEllipsisMode(), 6);
}

// Dragged rows move with their item data, land where the drop puts them and stay selected; the
// owner hears one code 4. A drop on a dragged row or below the last row changes nothing.
TEST_F(ListCtrlFixture, DragReordersRowsWithTheirData)
{
    fill(10);
    struct Case
    {
        int target; // -1: below the last row
        std::vector<std::uintptr_t> order;
        std::vector<int> selected;
        int reorders;
    } cases[] = {
        {7, {1000, 1001, 1004, 1005, 1006, 1007, 1002, 1003, 1008, 1009}, {6, 7}, 1},
        {0, {1002, 1003, 1000, 1001, 1004, 1005, 1006, 1007, 1008, 1009}, {0, 1}, 1},
        {3, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}, {2, 3}, 0}, // onto a dragged row
        {-1, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}, {2, 3}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        list.clear();
        fill(10);
        const QPoint to = c.target < 0 ? QPoint(20, list.GetItemRect(9).bottom() + 30) : centreOf(c.target);
        drag({2, 3}, to);
        EXPECT_EQ(data(), c.order);
        std::vector<int> selected;
        list.GetSelectedItems(selected);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(codes(4), c.reorders);
        // The texts went along with the data.
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(list.GetItemText(r, 1), QStringLiteral("%1 kB").arg(list.GetItemData(r) - 1000));
    }
}

// Rows deleted while a drag runs end it without a drop.
TEST_F(ListCtrlFixture, DeletingRowsEndsADrag)
{
    fill(10);
    list.SelectItem(2, 1, true);
    list.SelectItem(3, 1, false);
    const QPoint from = centreOf(2);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), from.y()));
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), from.y() + 12));
    ASSERT_TRUE(list.IsDragging());
    list.DeleteItem(0);
    EXPECT_FALSE(list.IsDragging());
    const QPoint to = centreOf(7);
    list.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(to.x(), to.y()));
    Recorder::pump();
    EXPECT_EQ(data(), (std::vector<std::uintptr_t>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}));
    EXPECT_EQ(codes(4), 0);
}

// Held below the list, a drag scrolls it down by the distance every tick of timer 1; back inside
// the scrolling stops.
TEST_F(ListCtrlFixture, DragScrollsWhileHeldOutside)
{
    fill(60);
    list.SelectItem(1, 1, true);
    const QPoint from = centreOf(1);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), from.y()));
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), from.y() + 10));
    ASSERT_TRUE(list.IsDragging());
    const int below = list.viewport()->height() + 30;
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), below));
    EXPECT_EQ(list.GetAutoScrollDirection(), 2);
    QScrollBar *bar = list.verticalScrollBar();
    const int before = bar->value();
    list.SendMessage(WM_TIMER, CSkinListCtrl::kAutoScrollTimer);
    list.SendMessage(WM_TIMER, CSkinListCtrl::kAutoScrollTimer);
    EXPECT_EQ(bar->value(), before + 60);
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), 40));
    EXPECT_EQ(list.GetAutoScrollDirection(), 0);
    list.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(from.x(), 40));
}

TEST_F(ListCtrlFixture, OwnerHearsRightClicksKeysAndChanges)
{
    fill(5);
    list.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(10, 10));
    list.SendMessage(WM_KEYUP, VK_DELETE, 0);
    Recorder::pump();
    ASSERT_GE(host.seen.size(), 2u);
    EXPECT_EQ(codes(0), 1);
    EXPECT_EQ(codes(1), 1);
    for (const auto &s : host.seen) {
        if (s.message == WM_SKIN_LIST_CTRL_CMD && s.wParam == 1) {
            EXPECT_EQ(s.lParam, static_cast<LPARAM>(VK_DELETE));
        }
    }

    host.seen.clear();
    list.DeleteItem(4);
    Recorder::pump();
    EXPECT_GE(codes(5), 1);
}

// Only 0 <= index < count names an item; mode 1 selects and focuses, other modes only focus.
TEST_F(ListCtrlFixture, SelectItemTakesOnlyExistingRows)
{
    fill(5);
    list.SelectItem(2, 1, true);
    list.SelectItem(5, 1, true);
    list.SelectItem(-1, 1, true);
    std::vector<int> selected;
    list.GetSelectedItems(selected);
    EXPECT_EQ(selected, std::vector<int>{2});
    EXPECT_EQ(list.GetFocusedItem(), 2);

    list.SelectItem(4, 1, false);
    list.GetSelectedItems(selected);
    EXPECT_EQ(selected, (std::vector<int>{2, 4}));
    list.SelectItem(4, 0, false);
    list.GetSelectedItems(selected);
    EXPECT_EQ(selected, std::vector<int>{2});
    EXPECT_EQ(list.GetFocusedItem(), 4);

    list.RemoveAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

// The open button: shown at the row's right end, not moved again for the same row, hidden by -1.
// Its click and a double click reach the owner; a drag out is bracketed by codes 3 and 4.
TEST(SkinListCtrlRecoverFiles, OpenButtonAndDragOut)
{
    Recorder host;
    CSkinListCtrlRecoverFiles list(&host);
    list.setGeometry(0, 0, 300, 200);
    host.show();
    list.show();
    list.SetItemHeight(34);
    list.InsertColumn(0, QStringLiteral("file name"), 280);
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("clip_1.cwp"));
    writeFile(backup, "<project/>");
    const std::vector<QString> paths{backup, QString()};
    for (int r = 0; r < 2; ++r) {
        list.InsertItem(r, QStringLiteral("clip %1").arg(r));
        list.SetItemData(r, static_cast<std::uintptr_t>(r + 1));
    }
    list.SetDragPathOf([&paths](std::uintptr_t data) { return paths[data - 1]; });
    EXPECT_EQ(list.GetItemRect(0).height(), 34);

    CSkinButton &button = list.OpenButton();
    list.ShowOpenButton(1);
    EXPECT_TRUE(button.isVisible());
    const QRect row = list.GetItemRect(1);
    EXPECT_EQ(button.pos(), QPoint(row.right() + 1 - button.width() - 1, row.top() + 2));
    button.move(0, 0);
    list.ShowOpenButton(1);
    EXPECT_EQ(button.pos(), QPoint(0, 0));
    list.ShowOpenButton(-1);
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(list.GetOpenButtonRow(), -1);

    Recorder::pump();
    host.seen.clear();
    list.SendMessage(WM_COMMAND, MAKEWPARAM(CSkinListCtrlRecoverFiles::kOpenButtonId, BN_CLICKED), 0);
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKEPOINTLPARAM(10, 10));
    Recorder::pump();
    std::vector<std::pair<WPARAM, LPARAM>> codes;
    for (const auto &s : host.seen)
        if (s.message == WM_SKIN_LIST_CTRL_CMD && s.wParam != 5 && s.wParam != 6)
            codes.emplace_back(s.wParam, s.lParam);
    EXPECT_EQ(codes, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 1}, {2, 0}}));

    // A drag from a selected row: 3, the drag itself, 4; never a reorder.
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        ModalScript script;
        script.answerDragDrop(DROPEFFECT_COPY);
        list.SelectItem(r, 1, true);
        Recorder::pump();
        host.seen.clear();
        const QPoint from = list.GetItemRect(r).center();
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKEPOINTLPARAM(from.x(), from.y()));
        list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKEPOINTLPARAM(from.x() + 20, from.y()));
        list.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(from.x() + 20, from.y()));
        codes.clear();
        for (const auto &s : host.seen)
            if (s.message == WM_SKIN_LIST_CTRL_CMD && s.wParam != 5 && s.wParam != 6)
                codes.emplace_back(s.wParam, s.lParam);
        if (r == 0) {
            EXPECT_EQ(codes, (std::vector<std::pair<WPARAM, LPARAM>>{{3, 0}, {4, 0}}));
            ASSERT_EQ(script.asked().size(), 1u);
            EXPECT_EQ(script.asked()[0].kind, ModalRequest::Kind::DragDrop);
        } else {
            // A row without a file drags nothing.
            EXPECT_TRUE(codes.empty());
            EXPECT_TRUE(script.asked().empty());
        }
        EXPECT_EQ(list.GetItemData(0), 1u);
    }
}

TEST(SkinListBox, RowsTakeTheItemHeightAndKeptBars)
{
    CSkinListBox box;
    box.resize(200, 100);
    box.addItems({QStringLiteral("one"), QStringLiteral("two")});
    box.SetItemHeight(25);
    box.show();
    EXPECT_EQ(box.visualItemRect(box.item(1)).height(), 25);
    EXPECT_EQ(box.visualItemRect(box.item(1)).top(), 25);
    box.KeepScrollBar(1, true);
    EXPECT_EQ(box.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    box.KeepScrollBar(1, false);
    EXPECT_EQ(box.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}
