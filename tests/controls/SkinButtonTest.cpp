/*
 * These tests drive skin buttons and the bitmap painter and compare geometry, fonts, messages and
 * pixels. A strip is first written as SVG into a temporary folder, or taken from the program's
 * skin, and a SkinRoot is set up before a button loads from it by id. Input then goes to the
 * button as events or messages, while a Recorder parent counts the WM_COMMAND messages and a
 * HoverLog collects the hover callbacks. What is drawn is read back from a grab of the widget, or
 * from the target image for the painter.
 */
#include "controls/CBitmapPainter.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinPushButton.h"

#include "ControlsTestSupport.h"
#include "platform/ui/InputTranslator.h"

#include <QImage>

#include <functional>
#include <optional>

using namespace controls;
using namespace controls::test;

namespace {

// Keeps the callbacks in the order they came, 1 for entering and 0 for leaving, so that a test
// compares the whole sequence and a repeated or lost call fails it.
struct HoverLog : IHoverCB
{
    std::vector<int> changes;
    std::vector<QPoint> rightUps;
    void OnHoverChanged(int entered, IHoverCB *) override { changes.push_back(entered); }
    // The point is copied, so the log stays readable after the caller's pointer is gone.
    void OnRightButtonUp(const QPoint *p) override { rightUps.push_back(*p); }
};

// The folder is made on the first call only, because the path is a static set by the lambda; later
// calls give the same path. Strip n is the file n.svg, the id passed to SetBitmap.
QString stripRoot()
{
    static const QString root = [] {
        const QString r = clipwright::test::TestEnv::makeTempDir(QStringLiteral("strips"));
        writeFile(r + QStringLiteral("/normal/1.svg"), solidSvg(480, 34));
        writeFile(r + QStringLiteral("/normal/2.svg"), solidSvg(482, 34));
        writeFile(r + QStringLiteral("/normal/3.svg"), solidSvg(3, 34));
        // Names no size and never closes its root element.
        writeFile(r + QStringLiteral("/normal/5.svg"), QByteArray("<svg xmlns='http://www.w3.org/2000/svg'>broken"));
        // The root gives a full 480 by 34 before the text breaks off inside the rect, so a size
        // found in the opening tag must not be enough for the load to succeed.
        writeFile(r + QStringLiteral("/normal/6.svg"),
                  QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='480' height='34'><rect width="));
        return r;
    }();
    return root;
}

} // namespace

// Loading a strip: the frame is a quarter of the width rounded down, a created button takes the
// frame's size at its corner, the default font comes from the height before the resize, and a
// failed load keeps everything but the alpha flag.
TEST(SkinButton, StripLoadsCutFramesResizeAndMakeTheDefaultFont)
{
    SkinRoot skin(stripRoot());
    struct Row
    {
        const char *name;
        int id;
        bool alpha;
        std::optional<int> createdHeight; // none: loaded before the window exists
        bool result;
        QSize frame;
        // Expected lfHeight. The first two strips are both 34 high but expect 9 and 14, which
        // shows that the window's height before the load decides, not the strip's.
        int fontHeight;
    };
    // The widths test the division by four: 480 / 4 = 120, 482 / 4 = 120 with two pixels left
    // over, and 3 / 4 = 0, which still counts as a successful load. No file is written for 4711.
    const Row rows[] = {
        {"480 in a window 20 high", 1, false, 20, true, {120, 34}, 9},
        {"482 in a window 40 high, alpha", 2, true, 40, true, {120, 34}, 14},
        {"3 before the window exists", 3, false, std::nullopt, true, {0, 34}, -11},
        {"missing id", 4711, true, 20, false, {}, 0},
        {"art that does not render", 5, false, 20, false, {}, 0},
        {"art with a size that does not parse", 6, false, 20, false, {}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Recorder parent;
        CSkinButton button(&parent);
        if (row.createdHeight)
            button.Create(QStringLiteral("OK"), QRect(10, 7, 50, *row.createdHeight), 1001);
        EXPECT_EQ(button.SetBitmap(row.id, row.alpha), row.result);
        EXPECT_EQ(button.IsAlpha(), row.alpha); // taken over even when the load fails
        // A row that expects failure must have a createdHeight, because this branch dereferences
        // it without asking.
        if (!row.result) {
            EXPECT_EQ(button.GetBitmapId(), 0);
            EXPECT_EQ(button.geometry(), QRect(10, 7, 50, *row.createdHeight));
            EXPECT_FALSE(button.HasFont());
            // A later failure keeps what an earlier load gave.
            ASSERT_TRUE(button.SetBitmap(1, false));
            // The failing id must leave strip 1 in place, so the id stays 1 and the size stays at
            // 480 / 4 = 120 by 34.
            EXPECT_FALSE(button.SetBitmap(row.id, true));
            EXPECT_EQ(button.GetBitmapId(), 1);
            EXPECT_EQ(button.geometry(), QRect(10, 7, 120, 34));
            continue;
        }
        EXPECT_EQ(button.GetBitmapId(), row.id);
        EXPECT_EQ(QSize(button.FrameWidth(), button.FrameHeight()), row.frame);
        if (row.createdHeight) {
            // The corner (10, 7) given to Create stays; only the 50 by 20 or 50 by 40 size gives
            // way to the frame.
            EXPECT_EQ(button.geometry(), QRect(QPoint(10, 7), row.frame));
        }
        ASSERT_TRUE(button.HasFont());
        EXPECT_EQ(button.GetLogFont().lfHeight, row.fontHeight);
        EXPECT_EQ(button.GetLogFont().lfFaceName, QStringLiteral("Arial"));
        // A second load keeps the font it made.
        ASSERT_TRUE(button.SetBitmap(1, false));
        // A created button is 34 high by now instead of 20 or 40, so a font made again from the
        // current height could show up here.
        EXPECT_EQ(button.GetLogFont().lfHeight, row.fontHeight);
    }
    // A font set by the caller comes before the default: the load below would otherwise make an
    // Arial one. A null font is refused with false.
    LOGFONTW lf = platform::ui::MakeLogFont(QStringLiteral("Verdana"), -11);
    CSkinButton button;
    EXPECT_FALSE(button.SetFont(nullptr));
    EXPECT_TRUE(button.SetFont(&lf));
    ASSERT_TRUE(button.SetBitmap(1, false));
    EXPECT_EQ(button.GetLogFont().lfFaceName, QStringLiteral("Verdana")); // a set font stays
}

// Mouse sequences through the input layer: the look, the click, the command id (only for a
// release on the button) and the hover callbacks.
TEST(SkinButton, MouseSequencesGiveLookClickCommandAndHover)
{
    SkinRoot skin(programSkin());
    using F = CSkinButton::Frame;
    // One input and the frame the button must show after it.
    struct Step
    {
        enum Kind { Press, Move, Release, Leave, DoubleClick } kind;
        QPoint at;
        F look;
    };
    struct Row
    {
        const char *name;
        std::vector<Step> steps;
        int clicks;
        int commands;
        // The complete list of hover callbacks for the row, empty when none may come.
        std::vector<int> hover;
    };
    // The first point lies outside the 10 by 10 given to Create and is on the button only because
    // SetBitmap resizes it to the frame. The second is meant to lie beyond the right edge.
    const QPoint in(20, 10), out(300, 10);
    // Hover is reported only for moves without a pressed button, so the drag rows expect no
    // callbacks though the mouse leaves and returns. After a release the look is Normal, not
    // Hover, even with the mouse still on the button, and no leave is reported: the first row ends
    // with {1}.
    const std::vector<Row> rows = {
        {"hover, press, release inside",
         {{Step::Move, in, F::Hover}, {Step::Press, in, F::Pressed}, {Step::Release, in, F::Normal}},
         1, 1, {1}},
        {"press, drag off, back, release inside",
         {{Step::Press, in, F::Pressed}, {Step::Move, out, F::Normal}, {Step::Move, in, F::Pressed},
          {Step::Release, in, F::Normal}},
         1, 1, {}},
        {"press, drag off, release outside",
         {{Step::Press, in, F::Pressed}, {Step::Move, out, F::Normal}, {Step::Release, out, F::Normal}},
         0, 0, {}},
        {"hover then leave", {{Step::Move, in, F::Hover}, {Step::Leave, in, F::Normal}}, 0, 0, {1, 0}},
        {"double click: two press and release sequences",
         {{Step::Press, in, F::Pressed}, {Step::Release, in, F::Normal}, {Step::DoubleClick, in, F::Pressed},
          {Step::Release, in, F::Normal}},
         2, 2, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new parent for each row starts the counts at zero. It is declared before the button,
        // so the button is destroyed first and the parent does not try to delete a child that
        // lives on the stack.
        Recorder parent;
        parent.show();
        CSkinButton button(&parent);
        button.Create(QStringLiteral("OK"), QRect(0, 0, 10, 10), 1001);
        ASSERT_TRUE(button.SetBitmap(580, true));
        // A second id beside the 1001 of the click. Both arrive as WM_COMMAND, so different
        // numbers are needed to count them apart.
        button.SetCommandOnMouseUp(1408);
        HoverLog hover;
        button.SetTarget(&hover);
        for (const Step &step : row.steps) {
            switch (step.kind) {
            case Step::Press:
                press(&button, step.at);
                break;
            case Step::Move:
                // A move during a press has to carry the held left button, as it does in a real
                // drag; without it the button would see a plain hover move.
                move(&button, step.at, button.IsMouseDown() ? Qt::LeftButton : Qt::NoButton);
                break;
            case Step::Release:
                release(&button, step.at);
                break;
            case Step::Leave:
                leave(&button);
                break;
            case Step::DoubleClick:
                // Qt sends the second press of a double click as this event instead of a press, so
                // the button has to treat it as one to reach two clicks.
                mouse(&button, QEvent::MouseButtonDblClick, step.at);
                break;
            }
            // repaint() draws at once instead of waiting for the event loop, so each step's look
            // is drawn before it is compared and before the next step changes it.
            button.repaint();
            EXPECT_EQ(button.CurrentFrame(), step.look);
        }
        EXPECT_EQ(parent.count(WM_COMMAND, 1001), row.clicks);
        EXPECT_EQ(parent.count(WM_COMMAND, 1408), row.commands);
        EXPECT_EQ(hover.changes, row.hover);
        // Holds for the row released outside too: a capture left behind would reach into the next
        // row, after this button is destroyed.
        EXPECT_EQ(platform::ui::GetCapture(), nullptr);
    }
}

// No leave event is sent here: disabling alone has to end the hover and report the 0.
TEST(SkinButton, DisablingAHoveredButtonTellsTheCallbackAndDrawsDisabled)
{
    SkinRoot skin(programSkin());
    Recorder parent;
    parent.show();
    CSkinButton button(&parent);
    button.Create(QStringLiteral("Cancel"), QRect(0, 0, 10, 10), 2);
    ASSERT_TRUE(button.SetBitmap(392, false));
    HoverLog hover;
    button.SetTarget(&hover);
    move(&button, QPoint(5, 5));
    EXPECT_TRUE(button.IsHovered());
    EXPECT_FALSE(button.Enable(false)); // was enabled
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(hover.changes, (std::vector<int>{1, 0}));
    EXPECT_EQ(button.CurrentFrame(), CSkinButton::Frame::Disabled);
    press(&button, QPoint(5, 5)); // input to a disabled window is dropped
    release(&button, QPoint(5, 5));
    EXPECT_EQ(parent.count(WM_COMMAND), 0);
    // The result tells whether the button was disabled before the call, not whether the call
    // worked, so it is true here and false above.
    EXPECT_TRUE(button.Enable(true));
    // The released button is passed as the changed one and no button as held, which is how Qt
    // describes a release.
    mouse(&button, QEvent::MouseButtonRelease, QPoint(3, 4), Qt::NoButton, Qt::RightButton);
    ASSERT_EQ(hover.rightUps.size(), 1u);
    // The callback gets screen coordinates, while the event was sent at (3, 4) in the button's
    // own.
    EXPECT_EQ(hover.rightUps[0], button.mapToGlobal(QPoint(3, 4)));
}

// A click sends its command once, as with the plain button, but the release leaves the pressed
// look. It goes back to Normal when SetPressed(false) is called.
TEST(SkinButton, PushButtonStaysPressedUntilReleasedByItsOwner)
{
    SkinRoot skin(programSkin());
    Recorder parent;
    parent.show();
    CSkinPushButton button(&parent);
    button.Create(QStringLiteral("General"), QRect(0, 0, 10, 10), 3);
    ASSERT_TRUE(button.SetBitmap(392, false));
    press(&button, QPoint(5, 5));
    release(&button, QPoint(5, 5));
    button.repaint();
    EXPECT_EQ(parent.count(WM_COMMAND, 3), 1);
    EXPECT_EQ(button.CurrentFrame(), CSkinButton::Frame::Pressed);
    button.SetPressed(false);
    button.repaint();
    EXPECT_EQ(button.CurrentFrame(), CSkinButton::Frame::Normal);
}

// A bracketed part at the end is replaced, so "Play (Space)" with "Ctrl+P" becomes "Play
// (Ctrl+P)". Without one the hotkey is appended with no space, as in "Stop(S)". An empty tooltip
// stays empty and an empty hotkey changes nothing.
TEST(SkinButton, HotkeysAreAddedToTheTooltip)
{
    struct Row
    {
        QString tooltip, hotkey, expected;
    };
    const Row rows[] = {
        {QStringLiteral("Play (Space)"), QStringLiteral("Ctrl+P"), QStringLiteral("Play (Ctrl+P)")},
        {QStringLiteral("Stop"), QStringLiteral("S"), QStringLiteral("Stop(S)")},
        {QString(), QStringLiteral("S"), QString()},
        {QStringLiteral("Stop"), QString(), QStringLiteral("Stop")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tooltip.toStdString() + " + " + row.hotkey.toStdString());
        CSkinButton button;
        button.SetTooltipText(row.tooltip);
        button.AddHotkeyToTooltip(row.hotkey);
        EXPECT_EQ(button.GetTooltipText(), row.expected);
        // The button's own text and the tooltip Qt shows must not drift apart.
        EXPECT_EQ(button.toolTip(), row.expected);
    }
}

// The caption sits at the margins' reference points; an alpha frame blends over what the parent
// shows now, not over a copy taken once.
TEST(SkinButton, CaptionAndAlphaFrameAreDrawnOverTheCurrentBackground)
{
    // The strip is half-transparent white and 40 wide, so each of its frames is 10 by 10 and what
    // lies beneath shows through.
    const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("alpha"));
    writeFile(root + QStringLiteral("/normal/7.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='10'>"
              "<rect width='40' height='10' fill='#ffffff' fill-opacity='0.5'/></svg>");
    SkinRoot skin(root);
    QWidget parent;
    parent.resize(20, 10);
    // Without this the parent would not fill itself with the Window colour that the loop changes.
    parent.setAutoFillBackground(true);
    CSkinButton button(&parent);
    button.Create(QString(), QRect(0, 0, 10, 10), 4);
    ASSERT_TRUE(button.SetBitmap(7, true));
    // The strip is loaded once, before both colours. If the background were kept from the first
    // drawing, the blue of the second pass would be wrong.
    for (const QColor background : {QColor(0, 0, 0), QColor(0, 0, 200)}) {
        QPalette p = parent.palette();
        p.setColor(QPalette::Window, background);
        parent.setPalette(p);
        const QImage shot = parent.grab().toImage();
        // The grab is in device pixels: at a ratio of 2 the logical point (5, 5) is pixel (10,
        // 10).
        const QColor pixel = shot.pixelColor(QPoint(5, 5) * static_cast<int>(shot.devicePixelRatio()));
        EXPECT_NEAR(pixel.red(), 128, 2);
        // Half white over blue 200 gives (200 + 255) / 2 = 227; the tolerance of 2 allows for
        // rounding in the blend.
        EXPECT_NEAR(pixel.blue(), (background.blue() + 255) / 2, 2);
    }
}

// The art is rendered when the button is first drawn, as it was in the skin set of the load: a
// later load replaces it, a switch of set before the drawing does not.
TEST(SkinButton, ArtIsRenderedWhenFirstDrawnAsItWasWhenLoaded)
{
    // Id 8 exists in both sets with another colour and size, so the picture shows which set it
    // came from. Id 9 exists in the normal set only.
    const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("deferred"));
    writeFile(root + QStringLiteral("/normal/8.svg"), solidSvg(40, 10, "#ff0000"));
    writeFile(root + QStringLiteral("/tablet/8.svg"), solidSvg(80, 20, "#00ff00"));
    writeFile(root + QStringLiteral("/normal/9.svg"), solidSvg(40, 10, "#0000ff"));
    SkinRoot skin(root);
    // The grab paints the widget, so the first call for a loaded strip is also the moment its art
    // is rendered.
    const auto centre = [](QWidget &w) {
        const QImage shot = w.grab().toImage();
        return shot.pixelColor(QPoint(w.width() / 2, w.height() / 2) * static_cast<int>(shot.devicePixelRatio()));
    };
    QWidget parent;
    parent.resize(100, 40);
    CSkinButton button(&parent);
    button.Create(QString(), QRect(0, 0, 5, 5), 4);
    ASSERT_TRUE(button.SetBitmap(8, false));
    // Switched after the load but before any drawing. Art looked up again at drawing time would be
    // green, and the tablet strip would give a frame of 80 / 4 = 20 instead of 10.
    platform::ui::Resources::SetMode(platform::ui::SkinMode::Tablet);
    EXPECT_EQ(button.geometry(), QRect(0, 0, 10, 10));
    EXPECT_EQ(centre(button), QColor(255, 0, 0));
    // Set back before the next load, because id 9 has no tablet file and the mode is not tied to
    // this button.
    platform::ui::Resources::SetMode(platform::ui::SkinMode::Normal);

    ASSERT_TRUE(button.SetBitmap(9, false));
    EXPECT_EQ(centre(button), QColor(0, 0, 255));
}

// Each state draws its own frame of the strip (normal, pressed, hover, disabled from left to right),
// whichever the button draws first.
TEST(SkinButton, EachStateDrawsItsOwnFrameOfTheStrip)
{
    const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("states"));
    // Four frames of 10 by 10 in different colours, so a wrong offset into the strip shows as the
    // colour of another state.
    writeFile(root + QStringLiteral("/normal/10.svg"),
              QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='10'>"
                         "<rect width='10' height='10' fill='#ff0000'/><rect x='10' width='10' height='10' fill='#00ff00'/>"
                         "<rect x='20' width='10' height='10' fill='#0000ff'/>"
                         "<rect x='30' width='10' height='10' fill='#ffffff'/></svg>"));
    SkinRoot skin(root);
    struct Row
    {
        const char *name;
        std::function<void(CSkinButton &)> state;
        CSkinButton::Frame frame;
        QColor colour;
    };
    const Row rows[] = {
        {"normal", [](CSkinButton &) {}, CSkinButton::Frame::Normal, QColor(255, 0, 0)},
        {"pressed", [](CSkinButton &b) { b.SendMessage(BM_SETSTATE, 1, 0); }, CSkinButton::Frame::Pressed,
         QColor(0, 255, 0)},
        {"hover", [](CSkinButton &b) { b.SetHover(true); }, CSkinButton::Frame::Hover, QColor(0, 0, 255)},
        {"disabled", [](CSkinButton &b) { b.Enable(false); }, CSkinButton::Frame::Disabled, QColor(255, 255, 255)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Drops what earlier rows left in the cache, so that each row's state really is the first
        // one drawn from the strip.
        platform::ui::Resources::ClearCache();
        QWidget parent;
        parent.resize(20, 20);
        CSkinButton button(&parent);
        button.Create(QString(), QRect(0, 0, 5, 5), 4);
        ASSERT_TRUE(button.SetBitmap(10, false));
        row.state(button);
        EXPECT_EQ(button.CurrentFrame(), row.frame);
        const QImage shot = button.grab().toImage();
        EXPECT_EQ(shot.pixelColor(QPoint(5, 5) * static_cast<int>(shot.devicePixelRatio())), row.colour);
    }
}

namespace {

// Makes the two functions callable from the tests, which can then draw into a plain image without
// a button.
struct Painter : CBitmapPainter
{
    using CBitmapPainter::DrawBitmap;
    using CBitmapPainter::PremultiplyAlpha;
};

} // namespace

// Drawing straight into an image: alpha bitmaps blend, others copy with black transparent; the
// limits cut, a limit before the start draws nothing and a negative x is drawn at 0.
TEST(BitmapPainter, DrawsWithinLimitsBlendingAlphaAndKeyingBlack)
{
    QImage alpha(4, 2, QImage::Format_ARGB32);
    alpha.fill(qRgba(200, 100, 50, 128));
    // Works in place and also changes the image's format. Red becomes 200 * 128 / 255 = 100 in
    // whole numbers.
    Painter::PremultiplyAlpha(alpha);
    EXPECT_EQ(alpha.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(qRed(alpha.pixel(0, 0)), 200 * 128 / 255);
    QImage opaque(4, 2, QImage::Format_RGB32);
    opaque.fill(qRgb(9, 9, 9));
    opaque.setPixel(1, 0, qRgb(0, 0, 0)); // keyed

    struct Row
    {
        const char *name;
        bool useAlpha;
        // The limits are positions in the target, not sizes, and are exclusive: x 2 with right 4
        // paints columns 2 and 3. A limit of 0 means no limit.
        int x, y, right, bottom;
        std::vector<std::pair<QPoint, bool>> painted;
    };
    // The source is 4 by 2, so at (2, 1) it covers columns 2 to 5 and rows 1 and 2; its black
    // pixel (1, 0) falls on (3, 1), which keeps the target's colour. With x -3 the whole bitmap
    // moves to 0 and reaches column 3, where mere clipping would leave only column 0.
    const Row rows[] = {
        {"whole", false, 2, 1, 0, 0, {{{2, 1}, true}, {{3, 1}, false}, {{5, 2}, true}, {{6, 1}, false}}},
        {"negative x at 0", false, -3, 0, 0, 0, {{{0, 0}, true}, {{3, 1}, true}, {{4, 0}, false}}},
        {"cut at the limits", false, 2, 1, 4, 2, {{{2, 1}, true}, {{4, 1}, false}, {{2, 2}, false}}},
        {"right limit before x", false, 5, 0, 4, 0, {{{5, 0}, false}, {{6, 0}, false}}},
        {"blended", true, 0, 0, 0, 0, {{{0, 0}, true}, {{3, 1}, true}, {{4, 0}, false}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage dc(8, 4, QImage::Format_ARGB32_Premultiplied);
        dc.fill(qRgba(0, 0, 255, 255));
        Painter::DrawBitmap(dc, row.useAlpha ? alpha : opaque, row.x, row.y, row.right, row.bottom);
        for (const auto &[at, painted] : row.painted) {
            SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
            // The target starts with blue 255 and both sources lower it: the copy to 9, the blend
            // to about 25 + 127 = 152. Any other value than 255 therefore means painted.
            EXPECT_EQ(qBlue(dc.pixel(at)) != 255, painted);
        }
    }
}
