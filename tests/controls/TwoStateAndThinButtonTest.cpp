#include "controls/CSkinCheckButton.h"
#include "controls/CSkinThinButton.h"

#include "ControlsTestSupport.h"

using namespace controls;
using namespace controls::test;

TEST(CheckAndRadio, GridCaptionMarginAndNoResize)
{
    SkinRoot skin(programSkin());
    Recorder parent;
    CSkinCheckButton check(&parent);
    check.Create(QStringLiteral("Don't show anymore"), QRect(4, 4, 200, 20), 1190);
    ASSERT_TRUE(check.SetBitmap(401, false));
    EXPECT_EQ(QSize(check.FrameWidth(), check.FrameHeight()), QSize(16, 16));
    EXPECT_EQ(check.geometry(), QRect(4, 4, 200, 20)); // not moved
    EXPECT_EQ(check.GetLogFont().lfHeight, 9);         // from the 20-pixel window
    EXPECT_FALSE(check.SetBitmap(4711, false));
    EXPECT_EQ(check.GetBitmapId(), 401);
}

// A click released inside is posted to the parent; then a check box toggles (2 becomes 1) and a
// radio button only ever checks itself. A release outside changes nothing.
TEST(CheckAndRadio, ClicksToggleCheckBoxesAndCheckRadios)
{
    SkinRoot skin(programSkin());
    struct Row
    {
        const char *name;
        bool radio;
        UINT before;
        QPoint releaseAt;
        UINT after;
        int commands;
    };
    const Row rows[] = {
        {"check 0 -> 1", false, 0, {5, 5}, 1, 1},
        {"check 1 -> 0", false, 1, {5, 5}, 0, 1},
        {"check 2 -> 1", false, 2, {5, 5}, 1, 1},
        {"radio 0 -> 1", true, 0, {5, 5}, 1, 1},
        {"radio stays checked", true, 1, {5, 5}, 1, 1},
        {"release outside", false, 0, {500, 5}, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Recorder parent;
        parent.show();
        std::unique_ptr<SkinTwoStateButton> button;
        if (row.radio)
            button = std::make_unique<CSkinRadioButton>(&parent);
        else
            button = std::make_unique<CSkinCheckButton>(&parent);
        button->Create(QStringLiteral("Option"), QRect(0, 0, 100, 20), 1300);
        ASSERT_TRUE(button->SetBitmap(row.radio ? 393 : 401, false));
        button->SendMessage(BM_SETCHECK, row.before);
        // The parent reads the state when the posted command arrives: the new one.
        std::optional<UINT> stateAtCommand;
        parent.onMessage = [&](const Recorder::Seen &s) {
            if (s.message == WM_COMMAND)
                stateAtCommand = static_cast<UINT>(button->SendMessage(BM_GETCHECK));
        };
        move(button.get(), QPoint(5, 5));
        EXPECT_TRUE(button->IsInside());
        press(button.get(), QPoint(5, 5));
        button->repaint();
        EXPECT_EQ(button->CurrentFrame(), CSkinButton::Frame::Pressed);
        button->SendMessage(BM_SETSTATE, 1); // swallowed
        release(button.get(), row.releaseAt);
        EXPECT_EQ(button->SendMessage(BM_GETCHECK), static_cast<LRESULT>(row.after));
        EXPECT_EQ(parent.count(WM_COMMAND), 0); // posted, not sent
        Recorder::pump();
        EXPECT_EQ(parent.count(WM_COMMAND, 1300), row.commands);
        if (row.commands) {
            EXPECT_EQ(stateAtCommand, row.after);
        }
        leave(button.get());
        EXPECT_FALSE(button->IsInside());
    }
}

namespace {

// A parent whose panel splitter is the column x < 30.
class SplitterParent : public Recorder, public IPanelSplitterHitTest
{
public:
    bool HitTestPanelSplitter(QPoint point) override { return point.x() < 30; }
};

QString thumbRoot()
{
    static const QString root = [] {
        const QString r = clipwright::test::TestEnv::makeTempDir(QStringLiteral("thin"));
        writeFile(r + QStringLiteral("/normal/9.svg"), solidSvg(44, 6, "#808080")); // thumb 11 x 6
        return r;
    }();
    return root;
}

} // namespace

TEST(ThinButton, ThumbSitsAtTheCentreOrAnEndInBothOrientations)
{
    SkinRoot skin(thumbRoot());
    struct Row
    {
        bool horizontal;
        int alignment;
        QRect thumb;
    };
    const Row rows[] = {
        {true, 0, {45, 0, 11, 6}}, {true, 1, {1, 0, 11, 6}},  {true, 2, {88, 0, 11, 6}},
        {false, 0, {0, 45, 6, 11}}, {false, 1, {0, 88, 6, 11}}, {false, 2, {0, 1, 6, 11}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.horizontal << " " << row.alignment);
        Recorder parent;
        CSkinThinButton thin(&parent);
        thin.Create(row.horizontal ? QRect(0, 0, 100, 6) : QRect(0, 0, 6, 100), 1217);
        ASSERT_TRUE(thin.SetBitmap(9, row.horizontal));
        thin.SetAlignment(row.alignment);
        EXPECT_EQ(thin.ThumbRect(), row.thumb);
        // The drawn strip: the thumb's own pixels where the rectangle says, for the rotated one too.
        const QImage shot = thin.grab().toImage();
        const QPoint centre = row.thumb.center() * static_cast<int>(shot.devicePixelRatio());
        EXPECT_EQ(shot.pixelColor(centre), QColor(0x80, 0x80, 0x80));
    }
    CSkinThinButton thin;
    EXPECT_FALSE(thin.SetBitmap(4711, true));
}

TEST(ThinButton, PressesOnTheSplitterAndForwardedInputGoToTheParent)
{
    SkinRoot skin(thumbRoot());
    SplitterParent parent;
    parent.show();
    CSkinThinButton thin(&parent);
    thin.Create(QRect(10, 20, 100, 6), 1218);
    ASSERT_TRUE(thin.SetBitmap(9, true));
    thin.SetAlignment(0);

    // Outside the thumb, on the splitter: the parent gets the press in its own coordinates.
    press(&thin, QPoint(5, 2));
    ASSERT_EQ(parent.count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(parent.seen.back().lParam, MAKEPOINTLPARAM(15, 22));
    EXPECT_FALSE(thin.IsPushed());
    release(&thin, QPoint(5, 2));

    // On the thumb: the button itself is pressed, the parent is told nothing.
    parent.seen.clear();
    press(&thin, QPoint(50, 2));
    EXPECT_TRUE(thin.IsPushed());
    release(&thin, QPoint(50, 2));
    EXPECT_EQ(parent.count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(parent.count(WM_COMMAND, 1218), 1);

    // Outside thumb and splitter, forwarding on: moves and presses follow to the parent.
    parent.seen.clear();
    thin.SetForwardMouse(true);
    move(&thin, QPoint(80, 3));
    ASSERT_EQ(parent.count(WM_MOUSEMOVE), 1);
    EXPECT_EQ(parent.seen.back().wParam, 0u);
    EXPECT_EQ(parent.seen.back().lParam, MAKEPOINTLPARAM(90, 23));
    press(&thin, QPoint(80, 3));
    EXPECT_EQ(parent.count(WM_LBUTTONDOWN), 1);
    press(&thin, QPoint(50, 3)); // on the thumb: pressed, and the parent hears of it too
    EXPECT_TRUE(thin.IsPushed());
    EXPECT_EQ(parent.count(WM_LBUTTONDOWN), 2);
    release(&thin, QPoint(50, 3));
    EXPECT_EQ(parent.count(WM_LBUTTONUP), 1);

    // Hover on the thumb only; a double click is a command.
    parent.seen.clear();
    thin.SetForwardMouse(false);
    move(&thin, QPoint(50, 3));
    EXPECT_TRUE(thin.IsHovered());
    move(&thin, QPoint(70, 3));
    EXPECT_FALSE(thin.IsHovered());
    mouse(&thin, QEvent::MouseButtonDblClick, QPoint(50, 3));
    EXPECT_EQ(parent.count(WM_COMMAND, 1218), 1);
}
