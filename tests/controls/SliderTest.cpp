// Sliders: clicks at both ends, tick snapping, the tooltips, the disabled thumb frame, auto-hide,
// 64-bit positions and the zero-size and zero-range cases.
#include "controls/CSimpleSlider.h"
#include "controls/SkinArt.h"

#include "platform/ui/InputTranslator.h"

#include "ControlsTestSupport.h"

using namespace controls;
using namespace controls::test;

namespace {

// The volume slider's art: track 354 (cut 6|1|1|6) and thumb 355 (four 14-pixel frames): the track
// is the client narrowed by 7 pixels on each side.
template <class Slider>
void skin(Slider &s, int trackWidth)
{
    s.Create(QRect(0, 0, trackWidth + 14, 16), 61);
    ASSERT_TRUE(s.SetTrackBitmaps(LoadSkinBitmap(354, "test"), 6, 1, 1, 6));
    ASSERT_TRUE(s.SetThumbBitmap(LoadSkinBitmap(355, "test")));
}

} // namespace

TEST(Slider, ClicksAtBothEndsGiveZeroAndTheRange)
{
    SkinRoot root(programSkin());
    Recorder parent;
    CSimpleSlider slider(&parent);
    skin(slider, 200);
    EXPECT_EQ(slider.GetTrackRect(), QRect(7, 0, 200, 16));
    slider.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(2, 5));
    EXPECT_EQ(slider.GetPos(), 0);
    slider.SendMessage(WM_MOUSEMOVE, 0, MAKEPOINTLPARAM(212, 5));
    EXPECT_EQ(slider.GetPos(), 100);
    EXPECT_EQ(slider.GetThumbRect().center().x(), 206); // centred on the x of its position
    slider.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(212, 5));
    EXPECT_EQ(parent.count(WM_HSCROLL), 0); // posted
    Recorder::pump();
    ASSERT_EQ(parent.count(WM_HSCROLL), 2); // press and drag, nothing on release
    EXPECT_EQ(parent.seen[parent.seen.size() - 2].wParam, MAKEWPARAM(SB_THUMBPOSITION, 0));
    EXPECT_EQ(parent.seen.back().wParam, MAKEWPARAM(SB_THUMBTRACK, 100));
    slider.SetPos(37);
    EXPECT_EQ(slider.toolTip(), QStringLiteral("37%"));
    EXPECT_EQ(slider.GetPreviousPos(), 37);
    // Disabled: frame 3 of the thumb.
    slider.EnableWindow(false);
    (void)slider.grab();
    EXPECT_EQ(slider.LastDrawnThumbState(), 3);
}

TEST(Slider, TicksSnap)
{
    SkinRoot root(programSkin());
    Recorder parent;
    CFixedTicksSlider ticks(&parent);
    skin(ticks, 400);
    ticks.SetTicks({QStringLiteral("1x"), QStringLiteral("2x"), QStringLiteral("3x"), QStringLiteral("4x"),
                    QStringLiteral("5x")});
    ticks.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(7 + 160, 5)); // spacing 100: 1.6 + 0.5
    EXPECT_EQ(ticks.GetTickIndex(), 2);
    EXPECT_EQ(ticks.GetPos(), 50);
    EXPECT_EQ(ticks.toolTip(), QStringLiteral("3x"));
    EXPECT_EQ(parent.count(WM_HSCROLL), 1); // sent
    EXPECT_EQ(ticks.SetTickIndex(5), 5);
    EXPECT_EQ(ticks.GetTickIndex(), 2);
    EXPECT_EQ(ticks.SetTickIndex(4), 0);
    EXPECT_EQ(ticks.GetPos(), 100);
    // Leaving ends the drag.
    ticks.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(ticks.IsDragging());
    // One tick keeps the raw position and shows its text.
    ticks.SetTicks({QStringLiteral("only")});
    ticks.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(7 + 123, 5));
    EXPECT_EQ(ticks.GetPos(), 30);
    EXPECT_EQ(ticks.GetTickIndex(), 0);
    EXPECT_EQ(ticks.toolTip(), QStringLiteral("only"));
}

TEST(Slider, EndTrackingStopsADragWithoutMoving)
{
    SkinRoot root(programSkin());
    Recorder parent;
    CFixedTicksSlider ticks(&parent);
    skin(ticks, 400);
    ticks.SetTicks({QStringLiteral("1x"), QStringLiteral("2x"), QStringLiteral("3x"), QStringLiteral("4x"),
                    QStringLiteral("5x")});
    ticks.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(7 + 100, 5));
    ASSERT_TRUE(ticks.IsDragging());
    EXPECT_EQ(platform::ui::GetCapture(), &ticks);
    ticks.EndTracking();
    EXPECT_FALSE(ticks.IsDragging());
    EXPECT_NE(platform::ui::GetCapture(), &ticks);
    ticks.SendMessage(WM_MOUSEMOVE, 0, MAKEPOINTLPARAM(7 + 390, 5));
    EXPECT_EQ(ticks.GetTickIndex(), 1) << "a later move drags nothing";
}

TEST(Slider, MediaLibrarySliderHidesAndKeeps64Bits)
{
    SkinRoot root(programSkin());
    Recorder parent;
    CSimpleSliderMediaLibraryPlayer slider(&parent);
    skin(slider, 200);
    const std::int64_t range = std::int64_t{1} << 40;
    slider.SetRange(range);
    slider.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(7 + 150, 5));
    EXPECT_EQ(slider.GetPos(), range / 4 * 3);
    Recorder::pump();
    ASSERT_EQ(parent.count(WM_HSCROLL), 1);
    EXPECT_EQ(HIWORD(parent.seen.back().wParam), static_cast<std::uint16_t>(slider.GetPos() & 0xFFFF));
    slider.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(7 + 150, 5));

    parent.show();
    slider.show();
    slider.SetAutoHide(true);
    slider.StartHideTimer();
    slider.SendMessage(WM_TIMER, 0);
    EXPECT_FALSE(slider.isVisible());
    slider.show();
    slider.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(slider.isVisible());
    // Over its pictures the timer keeps it; hidden without a word that the mouse left them, it
    // forgets them, so that shown again it hides at the timer.
    slider.show();
    slider.SetMouseOverPictures(true);
    slider.SendMessage(WM_TIMER, 0);
    EXPECT_TRUE(slider.isVisible()) << "the mouse over the pictures";
    slider.hide();
    slider.show();
    slider.SendMessage(WM_TIMER, 0);
    EXPECT_FALSE(slider.isVisible()) << "the pictures forgotten at the hide";

    // No range, no width: position 0, thumb at the track's left.
    slider.SetRange(0);
    EXPECT_EQ(slider.PosFromX(150), 0);
    EXPECT_EQ(slider.XFromPos(5), 7);
    slider.SetRange(100);
    slider.resize(0, 16);
    EXPECT_EQ(slider.PosFromX(50), 0);
    EXPECT_FALSE(slider.SetTrackBitmaps(QImage(), 1, 1, 1, 1));
    EXPECT_EQ(slider.GetBitmapHeight(), 16);
}
