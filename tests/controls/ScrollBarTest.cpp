// Skinned scroll bars: part geometry and hit tests (short bars, no thumb, a range not starting at
// 0), the press-and-hold repeat, the thumb drag, the disabled bar of a list that fits, and the
// scroll messages the widget's window gets.
#include "controls/CSkinScrollBar.h"
#include "controls/SkinArt.h"

#include "ControlsTestSupport.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Painting.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QSet>

using namespace controls;
using namespace controls::test;

// Checks the skinned bar first as plain arithmetic on a Geometry, then as a live widget. The later
// tests attach the skin to a real scroll area or list, send mouse and timer messages to the bar,
// and compare its position with the scroll messages recorded by the parent window. The helper Area
// gives a range of 0 to 99 with a page of 10, so the last position is 99 - 10 + 1 = 90. The final
// test compares rendered pixels with the skin's own track.
TEST(SkinScrollBar, PartsAndHitTests)
{
    struct Row
    {
        const char *name;
        int d, w, min, max;
        UINT page;
        int pos;
        // Start and end along the bar, the end not included: a part ends where the next begins,
        // and equal numbers mean that the part is empty.
        std::pair<int, int> up, pageUp, thumb, pageDown, down;
        std::vector<std::pair<int, int>> hits; // along -> part
    };
    // At length 200 the two 16-pixel arrows leave a track of 168. A page of 10 in 100 gives 16.8,
    // cut to 16, so the thumb starts between 16 and 168. A range from 100 to 199 gives the same
    // places, as the position counts from the minimum. A bar of 24 splits into two arrows of 12, a
    // track of 4 has no thumb and is all page-down, and a page of 1 in 10000 is raised to 6
    // pixels.
    const Row rows[] = {
        {"at the start", 200, 16, 0, 99, 10, 0, {0, 16}, {16, 16}, {16, 32}, {32, 184}, {184, 200},
         {{-1, -1}, {0, SB_LINEUP}, {20, SB_THUMBTRACK}, {100, SB_PAGEDOWN}, {199, SB_LINEDOWN}}},
        {"at the end", 200, 16, 0, 99, 10, 90, {0, 16}, {16, 168}, {168, 184}, {184, 184}, {184, 200},
         {{100, SB_PAGEUP}, {170, SB_THUMBTRACK}}},
        {"a minimum of 100, at it", 200, 16, 100, 199, 10, 100, {0, 16}, {16, 16}, {16, 32}, {32, 184}, {184, 200},
         {{20, SB_THUMBTRACK}}},
        {"a minimum of 100, at the end", 200, 16, 100, 199, 10, 190, {0, 16}, {16, 168}, {168, 184}, {184, 184},
         {184, 200}, {{170, SB_THUMBTRACK}}},
        {"shorter than two arrows", 24, 16, 0, 99, 10, 0, {0, 12}, {12, 12}, {12, 12}, {12, 12}, {12, 24},
         {{11, SB_LINEUP}, {12, SB_LINEDOWN}}},
        {"a track under 6 pixels", 36, 16, 0, 99, 10, 0, {0, 16}, {16, 16}, {16, 16}, {16, 20}, {20, 36},
         {{17, SB_PAGEDOWN}}},
        {"a tiny page keeps a 6-pixel thumb", 200, 16, 0, 9999, 1, 0, {0, 16}, {16, 16}, {16, 22}, {22, 184},
         {184, 200}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        CSkinScrollBar::Geometry g;
        g.d = r.d;
        g.w = r.w;
        g.si.nMin = r.min;
        g.si.nMax = r.max;
        g.si.nPage = r.page;
        g.si.nPos = r.pos;
        EXPECT_EQ(g.part(SB_LINEUP), r.up);
        EXPECT_EQ(g.part(SB_PAGEUP), r.pageUp);
        EXPECT_EQ(g.part(SB_THUMBTRACK), r.thumb);
        EXPECT_EQ(g.part(SB_PAGEDOWN), r.pageDown);
        EXPECT_EQ(g.part(SB_LINEDOWN), r.down);
        for (const auto &[at, part] : r.hits)
            EXPECT_EQ(g.hitTest(at), part) << "at " << at;
    }
}

namespace {

struct Area
{
    // Declared first so that the skin is in place before the constructor loads a bitmap, and goes
    // away after the widgets.
    SkinRoot skin{programSkin()};
    Recorder window;
    QAbstractScrollArea area{&window};
    CSkinScrollBar *bar = nullptr;
    Area()
    {
        area.setFrameShape(QFrame::NoFrame);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setGeometry(0, 0, 150, 200);
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(AttachSkinScrollBars(&area, LoadSkinBitmap(555, "test")));
        // Fetched after the attach, which puts the skinned bar in place of the area's own.
        bar = dynamic_cast<CSkinScrollBar *>(area.verticalScrollBar());
        window.show();
        QCoreApplication::processEvents();
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMax = 99;
        si.nPage = 10;
        bar->SendMessage(SBM_SETSCROLLINFO, 1, reinterpret_cast<LPARAM>(&si));
    }
    int pos() const
    {
        SCROLLINFO si;
        si.fMask = SIF_POS;
        bar->SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
        return si.nPos;
    }
    // The mask names the position alone, so the range and page set by the constructor stay as they
    // are.
    void setPos(int p)
    {
        SCROLLINFO si;
        si.fMask = SIF_POS;
        si.nPos = p;
        bar->SendMessage(SBM_SETSCROLLINFO, 1, reinterpret_cast<LPARAM>(&si));
    }
    // Counts what the parent window recorded, not what the bar did: setPos() moves the bar without
    // adding to it.
    int scrolls(int code) const { return window.count(WM_VSCROLL, code); }
};

} // namespace

TEST(SkinScrollBar, HoldingAnArrowRepeatsUntilTheEnd)
{
    Area a;
    ASSERT_NE(a.bar, nullptr);
    ASSERT_GT(a.bar->height(), 100);
    EXPECT_EQ(a.bar->width(), 16);
    const QRect down = a.bar->GetPartRect(SB_LINEDOWN);
    a.bar->SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(down.center().x(), down.center().y()));
    // The press itself makes the first step, before any timer.
    EXPECT_EQ(a.pos(), 1);
    EXPECT_EQ(a.scrolls(SB_LINEDOWN), 1);
    a.bar->SendMessage(WM_TIMER, 200); // the delay ends: one step at once
    EXPECT_EQ(a.pos(), 2);
    a.bar->SendMessage(WM_TIMER, 100);
    a.bar->SendMessage(WM_TIMER, 100);
    EXPECT_EQ(a.pos(), 4);
    EXPECT_EQ(a.scrolls(SB_LINEDOWN), 4);
    // One short of the end, so the next timer step is the last that can move. It raises the scroll
    // count from 4 to 5.
    a.setPos(89);
    a.bar->SendMessage(WM_TIMER, 100);
    EXPECT_EQ(a.pos(), 90);
    a.bar->SendMessage(WM_TIMER, 100); // at the end: stops without another scroll
    EXPECT_EQ(a.pos(), 90);
    EXPECT_EQ(a.scrolls(SB_LINEDOWN), 5);
    a.bar->SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(down.center().x(), down.center().y()));
    // Releasing the button ends the hold; -1 means that no part is pressed.
    EXPECT_EQ(a.bar->PressedPart(), -1);
}

TEST(SkinScrollBar, DraggingPastTheEndStopsAtTheLastPage)
{
    Area a;
    const QRect thumb = a.bar->GetPartRect(SB_THUMBTRACK);
    a.bar->SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(thumb.center().x(), thumb.center().y()));
    EXPECT_TRUE(a.bar->IsDragging());
    // Far below the bar, so the tracked position has to be limited to 90.
    a.bar->SendMessage(WM_MOUSEMOVE, platform::ui::MK_LBUTTON, MAKEPOINTLPARAM(thumb.center().x(), 1000));
    EXPECT_EQ(a.bar->GetScrollInfo().nTrackPos, 90);
    ASSERT_EQ(a.scrolls(SB_THUMBTRACK), 1);
    // The tracking message carries the position in the high word of wParam.
    EXPECT_EQ(HIWORD(a.window.seen.back().wParam), 90);
    a.bar->SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(thumb.center().x(), 1000));
    // The release sends one final message and sets the position; the tracked position then returns
    // to -1, its value outside a drag.
    EXPECT_EQ(a.scrolls(SB_THUMBPOSITION), 1);
    EXPECT_EQ(a.pos(), 90);
    EXPECT_EQ(a.bar->GetScrollInfo().nTrackPos, -1);
    // QRect::bottom() is the last row inside the rectangle, hence 17 and not 16: at a height of
    // 200 the thumb ends on row 183 and the arrow starts at 184.
    EXPECT_EQ(a.bar->GetPartRect(SB_THUMBTRACK).bottom(), a.bar->height() - 17); // against the down arrow
}

TEST(SkinScrollBar, AListThatFitsItsPageDisablesTheBar)
{
    SkinRoot skin(programSkin());
    Recorder window;
    QListWidget list(&window);
    list.setGeometry(0, 0, 150, 300);
    list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_TRUE(AttachSkinScrollBars(&list, LoadSkinBitmap(555, "test")));
    // Attaching again with a null image reports failure, and the pixel check below still finds the
    // skin's colours.
    EXPECT_FALSE(AttachSkinScrollBars(&list, QImage()));
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list.verticalScrollBar()->isEnabled());
    {
        // No thumb on a bar with nothing to scroll: between the arrows only the track's colours.
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QCoreApplication::processEvents();
        QScrollBar *bar = list.verticalScrollBar();
        ASSERT_FALSE(bar->isEnabled());
        const QImage art = LoadSkinBitmap(555, "test");
        const int w = bar->width();
        // Leaves a track longer than the bar is wide once both arrows are taken off.
        ASSERT_GT(bar->height(), 3 * w);
        // Both images are converted to the same format so that their pixel values can be compared
        // directly.
        const QImage track = platform::ui::CutGrid(art, 9, 3).at(3).convertToFormat(QImage::Format_RGB32);
        QSet<QRgb> trackColours;
        for (int y = 0; y < track.height(); ++y)
            for (int x = 0; x < track.width(); ++x)
                trackColours.insert(track.pixel(x, y));
        const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int foreign = 0;
        // On a scaled display the grab has more pixels than the widget has units, so the arrow
        // length is multiplied by this factor below.
        const int scale = shown.width() / w;
        for (int y = w * scale; y < shown.height() - w * scale; ++y)
            for (int x = 0; x < shown.width(); ++x)
                foreign += trackColours.contains(shown.pixel(x, y)) ? 0 : 1;
        EXPECT_EQ(foreign, 0) << "pixels of a thumb on the disabled bar";
    }
    for (int i = 0; i < 100; ++i)
        list.addItem(QStringLiteral("item %1").arg(i));
    // The list updates its range while events are processed; with 103 items it no longer fits, and
    // the bar becomes enabled.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.verticalScrollBar()->isEnabled());
    DetachSkinScrollBars(&list);
    EXPECT_EQ(dynamic_cast<CSkinScrollBar *>(list.verticalScrollBar()), nullptr);
}
