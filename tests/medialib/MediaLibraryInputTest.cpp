/*
 * Sends mouse, key and drag input to the thumbnails control and checks the selection, scrolling,
 * hover and item order that result. The fixture joins the control to two fakes: Owner collects the
 * notifications the control posts, and Host stands in for the view, recording what it is asked and
 * carrying out moves on its own item list. Mouse events are delivered synchronously, but
 * notifications are posted, so Owner::take() serves the message loop before its list is compared.
 * The tests are mostly tables of rows; where state left in the control would affect the next row,
 * the control is rebuilt through TearDown and SetUp. Items are held by the fixture, and the
 * control and Host only point to them.
 */
#include "MediaLibTestSupport.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "medialib/TimelineDrop.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include "core/RegisteredMessages.h"

#include "platform/ui/DragDrop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QCursor>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace medialib;
using namespace medialib::test;
using namespace platform::ui;

namespace {

// Receives the control's notifications.
class Owner final : public Window
{
public:
    // The window must really be created, since SetUp passes its handle to the control as the
    // target of the notifications.
    Owner() { Create(nullptr, QRect(0, 0, 10, 10)); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only wParam is kept; it is the code that the tables list under `posts`. The message
        // still goes on to the base class.
        if (message == WM_MEDIA_LIBRARY_CTRL)
            posts.push_back(static_cast<int>(wParam));
        return Window::WindowProc(message, wParam, lParam);
    }
    // The notifications posted so far, once every post was served.
    std::vector<int> take()
    {
        EXPECT_TRUE(waitFor([] { return MessageLoop::PendingPostCount() == 0; }, kWaitBound, "the posts served"));
        // Empties the list as it returns it, so each call yields only what came since the previous
        // one. Tests also call it just to discard the notifications of their own setup.
        return std::exchange(posts, {});
    }
    std::vector<int> posts;
};

// The view's side: splitters along the control's right edge, the mouse it is sent, the removal
// asked for, and a move that reorders the items as the view's list does and lets the tiles follow.
struct Host final : IMediaLibraryHost
{
    bool IsTabletMode() const override { return false; }
    int GetPlayingPlayer() override { return 2; }
    std::int32_t GetPreviewItemId() const override { return -1; }
    void OnMediaLibraryAddFiles() override {}
    bool IsOnPaneSplitter(QPoint globalPoint) override
    {
        // The last three columns count as splitter: at a width of 400 these are x = 397 to 399.
        // There is no upper limit, so points further right count as well.
        return control && control->mapFromGlobal(globalPoint).x() >= control->width() - 3;
    }
    void ForwardMouseToView(UINT message, WPARAM, QPoint) override { forwarded.push_back(message); }
    void RemoveMediaLibraryItems(const std::vector<int> &indices) override { removed = indices; }
    // Both ids must be in `order` and differ, because the target is looked up after the moved item
    // is erased. Example: moving 10 after 12 in 10, 11, 12, 13 leaves 11, 12, 13 and then gives
    // 11, 12, 10, 13.
    void MoveMediaLibraryItem(std::int32_t targetId, std::int32_t movedId, bool after) override
    {
        const auto byId = [&](std::int32_t id) {
            return std::find_if(order.begin(), order.end(), [id](const MediaLibraryItemInfo *item) {
                return item->GetItemId() == id;
            });
        };
        const MediaLibraryItemInfo *moved = *byId(movedId);
        order.erase(byId(movedId));
        // The target is searched for again here, as the erase invalidated earlier iterators and
        // may have shifted its position.
        order.insert(byId(targetId) + (after ? 1 : 0), moved);
        // The tiles do not follow by themselves; without this call the control would keep showing
        // the old order.
        control->SyncItemOrder(order);
    }
    CMediaLibraryCtrlThumbnails *control = nullptr;
    std::vector<UINT> forwarded;
    std::vector<int> removed;
    // Not owned: the items belong to the fixture's m_items, so this list has to be cleared
    // together with it.
    std::vector<const MediaLibraryItemInfo *> order;
};

class MediaLibraryInputTest : public ::testing::Test
{
protected:
    // Also called from inside tests, after TearDown, to get a control with no selection, anchor or
    // tiles. It leaves m_items and m_host.order alone, so such tests clear both themselves.
    void SetUp() override
    {
        MediaLibraryServices services;
        // The factory yields a null library, so these tests run without one.
        services.makeThumbnailLibrary = [] { return std::unique_ptr<ThumbnailLibrary>(); };
        m_control = std::make_unique<CMediaLibraryCtrlThumbnails>(nullptr, services);
        m_control->SetOwnerWindow(m_owner.GetSafeHwnd());
        m_host.control = m_control.get();
        m_control->SetHostView(&m_host);
        // Expected values in the tests depend on this size, for example the scroll positions
        // computed from a 300-pixel pane.
        m_control->resize(400, 300);
        m_control->SetListMode(true);
    }
    // Destroys the control while the owner, the host and the items it points to are still alive.
    void TearDown() override { m_control.reset(); }

    // Tile i shows /media/clip_i.mp4 and has the id 10 + i, so ids and indices cannot be mistaken
    // for each other. Numbering restarts at 0 on each call; a second call without clearing first
    // would repeat ids.
    void addTiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<MediaLibraryItemInfo>();
            item->m_path = QStringLiteral("/media/clip_%1.mp4").arg(i);
            item->SetItemId(10 + i);
            // The control receives a plain pointer; the item is moved into m_items below, which
            // keeps its address and owns it from then on.
            m_control->AttachItemInfo(m_control->AddItem(item->m_path, false), item.get());
            m_host.order.push_back(item.get());
            m_items.push_back(std::move(item));
        }
        (void)m_owner.take();
    }
    std::vector<int> selected() const
    {
        std::vector<int> out;
        m_control->GetSelectedIndices(out);
        return out;
    }
    std::vector<std::int32_t> shownIds() const
    {
        std::vector<std::int32_t> ids;
        // Stops at the first index without item info, which is how the end of the tiles is found.
        for (int i = 0; m_control->GetItemInfo(i); ++i)
            ids.push_back(m_control->GetItemInfo(i)->GetItemId());
        return ids;
    }
    // The centre of a shown tile in client coordinates; -1 is a point below every tile.
    QPoint tilePoint(int index) const
    {
        // Five pixels above the bottom edge, so this is off the tiles only while they leave room
        // there. Four list rows of 28 pixels end at 112, well above y = 295.
        if (index < 0)
            return QPoint(100, m_control->height() - 5);
        const QRect r = m_control->GetItem(index)->GetRects().front();
        // Tile rectangles are in content coordinates; subtracting the scroll position turns them
        // into client ones.
        return r.center() - QPoint(0, m_control->GetScrollPos());
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point)
    {
        // Qt reports the buttons still held after the event, so a press includes its own button
        // and a release does not.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, point, m_control->mapToGlobal(point), button, held, modifiers);
        QApplication::sendEvent(m_control.get(), &event);
    }
    // A move has no button of its own; a drag is expressed through `held`.
    void move(QPoint point, Qt::MouseButtons held = Qt::NoButton)
    {
        QMouseEvent event(QEvent::MouseMove, point, m_control->mapToGlobal(point), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(m_control.get(), &event);
    }

    Owner m_owner;
    Host m_host;
    std::vector<std::unique_ptr<MediaLibraryItemInfo>> m_items;
    std::unique_ptr<CMediaLibraryCtrlThumbnails> m_control;
};

} // namespace

// The Shift row, traced: the click on 0 selects it, Ctrl+press on 3 gives 0 and 3 and moves the
// anchor to 3, and Shift+press on 1 selects from the anchor, 1 to 3. Each of the three presses
// posts one notification, the release none.
TEST_F(MediaLibraryInputTest, ClicksSelectWithCtrlAndShiftAndTellTheOwner)
{
    enum Kind { kPress, kRelease, kRightPress };
    struct Step
    {
        Kind kind;
        int tile; // -1: below every tile
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    const struct
    {
        const char *name;
        std::vector<int> before;
        std::vector<Step> steps;
        std::vector<int> after;
        // Notification codes in the order posted; an empty list means that the owner must not be
        // told anything.
        std::vector<int> posts;
    } rows[] = {
        {"plain click inside a selection: kept while down", {0, 1, 2}, {{kPress, 1}}, {0, 1, 2}, {}},
        {"plain click inside a selection: reduced on release", {0, 1, 2}, {{kPress, 1}, {kRelease, 1}}, {1}, {1}},
        {"plain click on an unselected tile", {0, 1}, {{kPress, 3}, {kRelease, 3}}, {3}, {1}},
        {"Ctrl+click the only selected tile", {2}, {{kPress, 2, Qt::ControlModifier}}, {}, {1}},
        {"Ctrl+click adds", {2}, {{kPress, 0, Qt::ControlModifier}}, {0, 2}, {1}},
        {"Shift+click after Ctrl: the range to the click anchor",
         {},
         {{kPress, 0}, {kRelease, 0}, {kPress, 3, Qt::ControlModifier}, {kPress, 1, Qt::ShiftModifier}},
         {1, 2, 3},
         {1, 1, 1}},
        {"click outside with a selection", {1}, {{kPress, -1}}, {}, {1}},
        {"click outside without one still tells", {}, {{kPress, -1}}, {}, {1}},
        {"right click inside the selection keeps it", {0, 1}, {{kRightPress, 1}}, {0, 1}, {}},
        {"right click elsewhere selects that tile alone", {0, 1}, {{kRightPress, 3}}, {3}, {1}},
    };
    addTiles(4);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_control->SelectIndices(row.before);
        (void)m_owner.take();
        for (const Step &step : row.steps) {
            const QPoint point = tilePoint(step.tile);
            if (step.kind == kRightPress) {
                // A real right click follows a move to the tile, so the hover is brought there
                // first.
                move(point);
                mouse(QEvent::MouseButtonPress, Qt::RightButton, step.modifiers, point);
                mouse(QEvent::MouseButtonRelease, Qt::RightButton, step.modifiers, point);
            } else {
                mouse(step.kind == kPress ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::LeftButton,
                      step.modifiers, point);
            }
        }
        EXPECT_EQ(selected(), row.after);
        EXPECT_EQ(m_owner.take(), row.posts);
        // Some rows end with the button down. Releasing it below the tiles, after the checks,
        // keeps a pending press from reaching the next row, and the take() drops whatever that
        // posts.
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, tilePoint(-1));
        (void)m_owner.take();
    }
}

// At this width the thumbnails mode shows one tile per row, so Down by geometry leads from 1 to 2.
// In the Shift rows the selection grows and shrinks around its starting tile: from 1, two Downs
// give 1 to 3, and one Up returns to 1 and 2.
TEST_F(MediaLibraryInputTest, KeysMoveAndExtendTheSelectionInBothModes)
{
    enum Mods { kNone, kShift, kCtrl };
    struct Key
    {
        UINT vk;
        Mods mods = kNone;
    };
    const struct
    {
        const char *name;
        bool list;
        std::vector<int> before; // empty: nothing ever selected
        std::vector<Key> keys;
        std::vector<int> after;
        std::vector<int> posts;
        // Defaults to 1, as a key the control handles is reported as used even if the selection
        // cannot move; only the plain A row expects 0.
        int used = 1; // what the last key answered
    } rows[] = {
        {"list: Up before any selection", true, {}, {{VK_UP}}, {}, {}},
        {"list: Down with nothing selected", true, {}, {{VK_DOWN}}, {0}, {1}},
        {"list: Up at the top", true, {0}, {{VK_UP}}, {0}, {}},
        {"list: Down on the last", true, {4}, {{VK_DOWN}}, {4}, {}},
        {"list: Left and Right do nothing", true, {2}, {{VK_LEFT}, {VK_RIGHT}}, {2}, {}},
        {"list: Shift+Down twice", true, {1}, {{VK_DOWN, kShift}, {VK_DOWN, kShift}}, {1, 2, 3}, {1, 1}},
        {"list: Shift+Down twice, Shift+Up", true, {1}, {{VK_DOWN, kShift}, {VK_DOWN, kShift}, {VK_UP, kShift}},
         {1, 2}, {1, 1, 1}},
        {"list: Shift+Up then Shift+Down back", true, {2}, {{VK_UP, kShift}, {VK_DOWN, kShift}}, {2}, {1, 1}},
        {"list: Ctrl+A tells nothing", true, {1}, {{'A', kCtrl}}, {0, 1, 2, 3, 4}, {}},
        {"list: A alone is not used", true, {1}, {{'A'}}, {1}, {}, 0},
        {"thumbnails: Down by geometry", false, {1}, {{VK_DOWN}}, {2}, {1}},
        {"thumbnails: Up by geometry", false, {3}, {{VK_UP}}, {2}, {1}},
        {"thumbnails: Up with nothing selected", false, {}, {{VK_UP}}, {}, {}},
        {"thumbnails: Right with nothing selected", false, {}, {{VK_RIGHT}}, {0}, {1}},
        {"thumbnails: Left at the first", false, {0}, {{VK_LEFT}}, {0}, {}},
        {"thumbnails: Down at the last", false, {4}, {{VK_DOWN}}, {4}, {}},
    };
    addTiles(5);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_control->SetListMode(row.list);
        if (row.before.empty()) {
            // Nothing selected and no keyboard anchor: a fresh control.
            TearDown();
            // Cleared only after the control is gone, because its tiles point to these items.
            m_items.clear();
            m_host.order.clear();
            SetUp();
            // SetUp always ends in list mode, so the row's mode has to be set again.
            m_control->SetListMode(row.list);
            addTiles(5);
        } else {
            m_control->SelectIndex(row.before.front());
        }
        (void)m_owner.take();
        // Starts at a value no row expects, so a row whose keys were never sent would fail.
        int used = -1;
        for (const Key &key : row.keys)
            used = m_control->HandleKey(key.vk, key.mods == kShift, key.mods == kCtrl);
        EXPECT_EQ(used, row.used);
        EXPECT_EQ(selected(), row.after);
        EXPECT_EQ(m_owner.take(), row.posts);
    }
}

// The control does not delete tiles itself: it passes the selected indices to the host and leaves
// the removal to it.
TEST_F(MediaLibraryInputTest, DeleteOnKeyDownAsksTheViewForTheSelectedTiles)
{
    addTiles(3);
    m_control->SelectIndices({0, 2});
    Msg up{m_control->GetSafeHwnd(), WM_KEYUP, VK_DELETE, 0};
    // The key-up of the same key must be left unused, or one keystroke would ask for the removal
    // twice.
    EXPECT_EQ(m_control->HandleKeyDown(up), 0);
    EXPECT_TRUE(m_host.removed.empty());
    Msg down{m_control->GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0};
    EXPECT_EQ(m_control->HandleKeyDown(down), 1);
    EXPECT_EQ(m_host.removed, (std::vector<int>{0, 2}));
}

// Row one, traced: tile 4 ends at 5 * 108 = 540, the band at 542, and a 300-pixel pane showing
// that as its last line is scrolled to 242. Going up to tile 1, the band starts 2 above its top at
// 108, which gives 106. At either end of the content the 2 extra pixels are cut off, hence 0 and
// 780.
TEST_F(MediaLibraryInputTest, ArrowKeysScrollTheTargetIntoView)
{
    addTiles(10);
    const struct
    {
        bool list;
        UINT vk;
        int from, to;
        int scroll;
    } rows[] = {
        // Thumbnails rows are 108 high in a 300-pixel pane: the band ends 2 below the tile.
        {false, VK_DOWN, 0, 4, 5 * 108 + 2 - 300},
        {false, VK_UP, 4, 1, 108 - 2},
        {false, VK_UP, 1, 0, 0},
        {false, VK_DOWN, 0, 9, 10 * 108 - 300}, // the last band reaches the content's end
        {true, VK_DOWN, 0, 10, 0},              // list rows all fit
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.to);
        m_control->SetListMode(row.list);
        m_control->SelectIndex(row.from);
        int index = row.from;
        // A target of 10 is cut to 9, the last index. Ten list rows of 28 pixels take 280 of the
        // 300, so nothing scrolls there.
        while (index != std::min(row.to, 9)) {
            m_control->HandleKey(row.vk, false, false);
            const int next = selected().front();
            // A key that no longer moves the selection ends the loop, so a failure shows in the
            // checks below instead of hanging the test.
            if (next == index)
                break;
            index = next;
        }
        EXPECT_EQ(m_control->GetScrollPos(), row.scroll);
        EXPECT_EQ(selected(), std::vector<int>{std::min(row.to, 9)});
    }
}

TEST_F(MediaLibraryInputTest, SplitterMouseGoesToTheViewAndAPressOverTheSelectionFreezesTheHover)
{
    addTiles(3);
    m_control->SelectIndex(0);
    (void)m_owner.take();
    // At a width of 400 this is x = 399, inside the columns Host reports as splitter, yet level
    // with tile 1, so a tile would be hovered or selected if the control handled the event itself.
    const QPoint edge(m_control->width() - 1, tilePoint(1).y());
    move(edge);
    EXPECT_EQ(m_control->GetHotTile(), nullptr) << "a move over the splitter leaves the hover alone";
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, edge);
    EXPECT_EQ(m_host.forwarded, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}));
    EXPECT_EQ(selected(), std::vector<int>{0}) << "the press went to the view only";
    EXPECT_TRUE(m_owner.take().empty());
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, edge);

    // Other moves reach the view too, and hover.
    m_host.forwarded.clear();
    move(tilePoint(1));
    EXPECT_EQ(m_host.forwarded, std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(m_control->GetHotTile(), m_control->GetItem(1));

    // Held over a selection, the hover stays on the pressed tile until the button goes up.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, tilePoint(1));
    // The button is held in this move; the release below is what lets the hover follow the mouse
    // again.
    move(tilePoint(2), Qt::LeftButton);
    EXPECT_EQ(m_control->GetHotTile(), m_control->GetItem(1));
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, tilePoint(2));
    move(tilePoint(2) + QPoint(1, 0));
    EXPECT_EQ(m_control->GetHotTile(), m_control->GetItem(2));
}

// The direction of the drag decides the side: an item from further down lands before the target,
// one from further up lands after it. So 13 dropped on 11 gives 10, 13, 11, 12, and 10 dropped on
// 12 gives 11, 12, 10, 13. Either way the selection ends on the index dropped on, where the moved
// item now is.
TEST_F(MediaLibraryInputTest, ReorderingDropsMoveOneItemAndSelectTheTargetTile)
{
    const auto ownData = [](const std::vector<std::int32_t> &ids) {
        auto data = std::make_shared<QMimeData>();
        SetInProgramData(*data, QLatin1String(kMediaLibElementFormat), SerializeItemIds(ids));
        return data;
    };
    // Carries the right format and this process's tag but an arbitrary payload, so only reading
    // the ids can fail.
    const auto rawData = [](const QByteArray &payload) {
        auto data = std::make_shared<QMimeData>();
        SetInProgramData(*data, QLatin1String(kMediaLibElementFormat), payload);
        return data;
    };
    // The format from another process: the same type tagged with another process id.
    const auto foreignData = [] {
        auto data = std::make_shared<QMimeData>();
        // The tag is the process id as 8 little-endian bytes ahead of the payload. The ids after
        // it are well formed and 13 exists, so the differing process id is the sole reason to
        // refuse the data.
        QByteArray blob(8, '\0');
        qToLittleEndian<qint64>(QCoreApplication::applicationPid() + 1, blob.data());
        data->setData(InProgramMimeType(QLatin1String(kMediaLibElementFormat)), blob + SerializeItemIds({13}));
        return data;
    };
    const auto files = [] {
        return std::shared_ptr<QMimeData>(MakeFileDragData({QStringLiteral("/media/clip_0.mp4")}));
    };
    const struct
    {
        const char *name;
        std::shared_ptr<QMimeData> data;
        int at; // tile index, -1 below the last
        // The answers while hovering and on dropping are listed apart, because the hover looks
        // only at the format while the drop also needs an id that can be moved.
        std::uint32_t over, drop;
        std::vector<std::int32_t> order;
        std::vector<int> selection; // after the drop; {1} is the one set before it
    } rows[] = {
        {"onto its own tile", ownData({11}), 1, DROPEFFECT_MOVE, DROPEFFECT_MOVE, {10, 11, 12, 13}, {1}},
        {"below the last", ownData({10}), -1, DROPEFFECT_MOVE, DROPEFFECT_MOVE, {11, 12, 13, 10}, {3}},
        {"before, dragged upwards", ownData({13}), 1, DROPEFFECT_MOVE, DROPEFFECT_MOVE, {10, 13, 11, 12}, {1}},
        {"after, dragged downwards", ownData({10}), 2, DROPEFFECT_MOVE, DROPEFFECT_MOVE, {11, 12, 10, 13}, {2}},
        {"only the first id counts", ownData({12, 10}), 0, DROPEFFECT_MOVE, DROPEFFECT_MOVE, {12, 10, 11, 13}, {0}},
        // The format is there, so the drag is welcomed; the drop itself does nothing.
        {"an id no tile shows", ownData({99}), 0, DROPEFFECT_MOVE, DROPEFFECT_NONE, {10, 11, 12, 13}, {1}},
        {"unreadable data", rawData(QByteArray("\x01\x02", 2)), 0, DROPEFFECT_MOVE, DROPEFFECT_NONE, {10, 11, 12, 13}, {1}},
        {"a file list", files(), 0, DROPEFFECT_NONE, DROPEFFECT_NONE, {10, 11, 12, 13}, {1}},
        {"another process's data", foreignData(), 0, DROPEFFECT_NONE, DROPEFFECT_NONE, {10, 11, 12, 13}, {1}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A successful drop reorders tiles and host list, so each row begins again with 10, 11,
        // 12, 13 and tile 1 selected.
        TearDown();
        m_items.clear();
        m_host.order.clear();
        SetUp();
        addTiles(4);
        m_control->SelectIndex(1);
        const QPoint point = tilePoint(row.at);
        EXPECT_EQ(m_control->OnDragEnter(*row.data, 0, point), row.over);
        EXPECT_EQ(m_control->OnDragOver(*row.data, 0, point), row.over);
        // Left of the pane even acceptable data is refused, and the drop that follows must still
        // work after this answer.
        EXPECT_EQ(m_control->OnDragOver(*row.data, 0, QPoint(-5, point.y())), DROPEFFECT_NONE) << "outside";
        EXPECT_EQ(m_control->OnDrop(*row.data, 0, point), row.drop);
        EXPECT_EQ(shownIds(), row.order);
        EXPECT_EQ(selected(), row.selection);
        std::vector<std::int32_t> listed;
        // The host's list is compared separately from shownIds(), since the tiles could be right
        // while the two had drifted apart.
        for (const MediaLibraryItemInfo *item : m_host.order)
            listed.push_back(item->GetItemId());
        EXPECT_EQ(listed, row.order) << "the view's list and the tiles agree";
    }
    EXPECT_EQ(m_control->OnDrop(*ownData({10}), 0, QPoint(-5, 5)), DROPEFFECT_NONE) << "outside the pane";
}

// List rows are 28 pixels high and thumbnail rows 108. In list mode y = 29 lies in row 1 and y =
// 26 in row 0, while y = 290 is below all three tiles and falls back to index 2. At y = -3 the
// list finds no tile and also answers 2, whereas the thumbnails mode still reaches tile 0.
TEST_F(MediaLibraryInputTest, DropIndexWidensTheRectanglesAndFallsBackToTheLast)
{
    addTiles(3);
    const struct
    {
        bool list;
        QPoint point;
        int index;
    } rows[] = {
        {true, QPoint(10, 28 + 1), 1},  {true, QPoint(10, 28 - 2), 0}, {false, QPoint(10, 108 - 2), 0},
        {false, QPoint(10, 108 + 1), 1}, {true, QPoint(10, 290), 2},    {true, QPoint(10, 28 * 2 + 1), 2},
        // Above the first row only the thumbnails mode's widening still hits it.
        {false, QPoint(10, -3), 0},      {true, QPoint(10, -3), 2},
    };
    for (const auto &row : rows) {
        m_control->SetListMode(row.list);
        EXPECT_EQ(m_control->GetDropIndex(row.point), row.index) << row.list << " " << row.point.y();
    }
    // 3 pixels beyond the right edge still hit the tile.
    const int w = m_control->GetItem(0)->GetRects().front().right();
    m_control->SetListMode(true);
    // QRect::right() is the last column inside the rectangle, so w + 3 is the third pixel beyond
    // it and w + 4 the first that misses.
    EXPECT_EQ(m_control->GetTileAtPoint(QPoint(w + 3, 5)), m_control->GetItem(0));
    EXPECT_EQ(m_control->GetTileAtPoint(QPoint(w + 4, 5)), nullptr);
}

TEST_F(MediaLibraryInputTest, ThePathTooltipAndPicturesOfASelectionWithTheHotTile)
{
    // The skin folder is set before anything is drawn, as the pane is rendered to a picture below.
    Resources::SetRoot(clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin"));
    // Three thumbnail rows take 324 pixels, more than the usual 300. The greater height leaves
    // free space at the bottom, which tilePoint(-1) needs for leaving the tiles.
    m_control->resize(420, 460);
    addTiles(3);
    m_control->show();
    for (const bool list : {true, false}) {
        SCOPED_TRACE(list);
        m_control->SetListMode(list);
        m_control->SelectIndices({0, 2});
        const QPoint point = tilePoint(1) + QPoint(list ? 0 : -60, 0);
        // Events sent straight to the widget do not move the system cursor, so it is placed on the
        // same point separately.
        QCursor::setPos(m_control->mapToGlobal(point));
        // Arriving from one pixel away makes the second move a real change of position.
        move(point + QPoint(1, 0));
        move(point);
        EXPECT_EQ(m_control->GetToolTipText(), QStringLiteral("/media/clip_1.mp4"));
        // The control's own text is set by the move, but Qt shows the tip window later, so its
        // visibility is waited for.
        ASSERT_TRUE(waitFor([] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("/media/clip_1.mp4"); },
                            kWaitBound, "the path tooltip shown"));
        EXPECT_EQ(m_control->GetHotTile(), m_control->GetItem(1));

        // The pane with the tip over it, as the user sees them.
        QImage picture = m_control->RenderPane();
        // Qt draws a tooltip in a top-level window of its own, of the internal class QTipLabel, so
        // rendering the pane does not include it. It is found by class name and painted in at its
        // position relative to the control.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) {
                QPainter painter(&picture);
                painter.drawPixmap(m_control->mapFromGlobal(top->pos()), top->grab());
            }
        ASSERT_TRUE(picture.save(clipwright::test::reviewPath(
            list ? QStringLiteral("medialib_selection_list") : QStringLiteral("medialib_selection_thumbnails"))));

        // Off every tile the tooltip goes.
        move(tilePoint(-1));
        // The text is cleared by the move itself, while the tip window may take a while to close
        // and is waited for.
        EXPECT_TRUE(m_control->GetToolTipText().isEmpty());
        EXPECT_TRUE(waitFor([] { return !QToolTip::isVisible(); }, kWaitBound, "the tooltip gone"));
    }
}
