/*
 * Tests the hyperlink control with simulated mouse moves and clicks, and the animated image with
 * real timers. A click must begin with a layout and a move onto the text, since the link reacts to
 * its text rectangle and not to its whole area. What the link would open is caught by a
 * replacement desktop shell that only notes the address, so nothing is launched. Colours are
 * judged from grabbed pictures. The image test builds a small skin folder of its own and removes
 * it at the end.
 */
#include "ControlsTestSupport.h"

#include "controls/CHyperlink.h"
#include "controls/ImageEx.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"

#include "common/Wait.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>

using namespace controls;
using namespace controls::test;

namespace {

// Records what the desktop was asked to open.
struct OpenedRecorder
{
    // Starts from a copy of the current shell, so that everything except openUrl keeps working as
    // before. The replacement captures this object and must not be called after it is gone.
    platform::ui::DesktopShell recording()
    {
        platform::ui::DesktopShell shell = platform::ui::DesktopShellSlot().get();
        shell.openUrl = [this](const QUrl &url) {
            opened << url.toString();
            return true;
        };
        return shell;
    }
    // Declared before the installed service, so the list exists before the first address can
    // arrive and is destroyed only after the service.
    QStringList opened;
    platform::ScopedService<platform::ui::DesktopShell> installed{platform::ui::DesktopShellSlot(), recording()};
};

// A dialog-like parent that paints one colour.
class Panel : public QWidget
{
public:
    Panel()
    {
        resize(300, 60);
    }
    QColor colour{49, 49, 49};

protected:
    // Reads the colour at paint time, so a test can change it and see the effect with the next
    // grab.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

struct Callback : IHyperLinkCB
{
    void OnHyperlinkClicked(CHyperlink *link) override { clicked << link; }
    QList<CHyperlink *> clicked;
};

// Callers create the link and set its address first. The assertion inside returns from this helper
// only: the caller goes on and its own checks then fail as well.
void hoverAndClick(CHyperlink &link)
{
    // The text rectangle comes from the layout, so it is computed before its centre is read.
    link.CalcLayout();
    const QPoint inside = link.GetTextRect().center();
    move(&link, inside);
    ASSERT_TRUE(link.IsHovered());
    press(&link, inside);
    release(&link, inside);
}

} // namespace

TEST(Hyperlink, ClickOpensTheAddressOrTheTextAndRefusesTheRest)
{
    // A page of the program's own, beside it.
    const QString helpPage = QCoreApplication::applicationDirPath() + QStringLiteral("/help/link_test_page.html");
    // The page has to exist on disk, because canonicalFilePath returns an empty string for a
    // missing file and the expected address is built from it.
    writeFile(helpPage, "<html></html>");
    ASSERT_TRUE(QFileInfo::exists(helpPage));
    struct Row
    {
        QString url;
        QString text;
        QString opened; // empty: refused
    };
    // With no address set, the text decides: a mail address gets the mailto prefix unless it
    // already has one, and plain words open nothing. A set address wins over the text, as in the
    // row with both. The hostname row begins with the program's own folder but climbs out of it
    // through the parent steps, so comparing the start of the path would not be enough to refuse
    // it.
    const Row rows[] = {
        {{}, QStringLiteral("user@example.com"), QStringLiteral("mailto:user@example.com")},
        {{}, QStringLiteral("mailto:user@example.com"), QStringLiteral("mailto:user@example.com")},
        {QStringLiteral("https://example.com/a?b=1"), QStringLiteral("user@example.com"),
         QStringLiteral("https://example.com/a?b=1")},
        {QStringLiteral("http://example.com/"), QStringLiteral("Help"), QStringLiteral("http://example.com/")},
        // The program's own page opens as a local file; its campaign query is dropped.
        {QUrl::fromLocalFile(helpPage).toString() + QStringLiteral("?utm_source=Program&utm_medium=x"),
         QStringLiteral("Help"), QUrl::fromLocalFile(QFileInfo(helpPage).canonicalFilePath()).toString()},
        {{}, QStringLiteral("Plain words"), {}},
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("Help"), {}},
        {QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../../../../etc/hostname")).toString(),
         QStringLiteral("Help"), {}},
        {QStringLiteral("javascript:alert(1)"), QStringLiteral("Help"), {}},
        {QStringLiteral("/usr/bin/xterm"), QStringLiteral("Help"), {}},
    };
    Panel panel;
    panel.show();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.url.toStdString() + " | " + r.text.toStdString());
        // A new recorder for each row, so that the list holds only what this click opened.
        OpenedRecorder shell;
        CHyperlink link(&panel);
        link.Create(r.text, QRect(0, 0, 300, 30), 1232);
        link.SetUrl(r.url);
        hoverAndClick(link);
        EXPECT_FALSE(link.IsHovered()); // a click ends the hover
        // A refused row expects an empty list, which differs from a list holding one empty string.
        EXPECT_EQ(shell.opened, r.opened.isEmpty() ? QStringList() : QStringList{r.opened});
    }
    QFile::remove(helpPage);
}

TEST(Hyperlink, CallbackTakesTheClickInsteadOfTheShell)
{
    Panel panel;
    panel.show();
    OpenedRecorder shell;
    Callback callback;
    CHyperlink link(&panel);
    // Both the text and the address could be opened on their own, so an empty list afterwards
    // shows that the callback replaced the shell and did not merely come first.
    link.Create(QStringLiteral("user@example.com"), QRect(0, 0, 300, 30), 1);
    link.SetUrl(QStringLiteral("https://example.com/"));
    link.SetLinkCallback(&callback);
    hoverAndClick(link);
    EXPECT_EQ(callback.clicked, QList<CHyperlink *>{&link});
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST(Hyperlink, HoverColoursUnderlinesAndCaptures)
{
    Panel panel;
    panel.show();
    CHyperlink link(&panel);
    link.Create(QStringLiteral("Please check how to fix that"), QRect(10, 10, 280, 30), 1);
    // Without wrapping the text stays on one line in the middle of the link, which leaves the
    // corner used further down outside the text.
    link.SetWordWrap(false);
    link.CalcLayout();
    EXPECT_FALSE(link.LinkFont().underline());
    move(&link, link.GetTextRect().center());
    EXPECT_TRUE(link.IsHovered());
    // While the link holds the mouse it also receives moves beyond its own edges, and so can
    // notice that the pointer has left.
    EXPECT_EQ(QWidget::mouseGrabber(), &link);
    EXPECT_TRUE(link.LinkFont().underline()); // the default mode underlines while hovered
    // Mode 1 takes the underline away although the link is still hovered.
    link.SetUnderlineMode(1);
    EXPECT_FALSE(link.LinkFont().underline());
    // The point (0, 0) is still inside the widget, which shows that the hover follows the text and
    // not the widget's bounds. The capture must be released too, or other widgets would get no
    // mouse events.
    move(&link, QPoint(0, 0)); // outside the text: hover and capture end
    EXPECT_FALSE(link.IsHovered());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(Hyperlink, LayoutTextAndAdoptedBackground)
{
    Panel panel;
    panel.colour = QColor(12, 34, 56);
    panel.show();
    CHyperlink link(&panel);
    // An empty text falls back to "Click here", so the link still has something to lay out and
    // click.
    link.Create(QString(), QRect(10, 10, 280, 40), 1);
    link.SetWordWrap(false);
    link.CalcLayout();
    EXPECT_EQ(link.GetWindowText(), QStringLiteral("Click here"));
    const QRect centred = link.GetTextRect();
    // The rectangle is in the link's own coordinates: half of 280 by 40 is (140, 20), without the
    // offset of 10 in the panel. One pixel of slack covers rounding for odd text sizes.
    EXPECT_NEAR(centred.center().x(), 140, 1);
    EXPECT_NEAR(centred.center().y(), 20, 1);
    // The second argument places the text across the width: 2 puts it at the right edge, 0 at the
    // left. A new layout is needed before the rectangle is read.
    link.SetTextPlacement(0, 2);
    link.CalcLayout();
    EXPECT_EQ(link.GetTextRect().right(), link.rect().right());
    EXPECT_EQ(link.GetTextRect().top(), 0); // moved sideways only
    link.SetTextPlacement(0, 0);
    link.CalcLayout();
    EXPECT_EQ(link.GetTextRect().topLeft(), QPoint(0, 0));

    // No background colour: the first paint takes the colour under the link, once.
    EXPECT_EQ(link.GetBackgroundColor(), CHyperlink::kNone);
    (void)link.grab();
    EXPECT_EQ(link.GetBackgroundColor(), RGB(12, 34, 56));
    // The panel turns white before the second grab. A link that took the colour at each paint
    // would now report white instead of the first colour.
    panel.colour = Qt::white;
    (void)link.grab();
    EXPECT_EQ(link.GetBackgroundColor(), RGB(12, 34, 56));
}

TEST(Hyperlink, SavedForReviewNormalAndHovered)
{
    Panel panel;
    panel.resize(300, 70);
    panel.show();
    CHyperlink normal(&panel), hovered(&panel);
    for (CHyperlink *link : {&normal, &hovered}) {
        // The links occupy rows 5 to 34 and 35 to 64, so they do not overlap and counting inside
        // one never picks up text of the other.
        link->Create(QStringLiteral("Please check how to fix that"), QRect(10, link == &normal ? 5 : 35, 280, 30), 1);
        link->SetTextColor(RGB(251, 164, 50));
        link->SetHoverColor(RGB(66, 99, 152));
        link->SetBackgroundColor(RGB(49, 49, 49));
        link->SetFont(nullptr, false);
        link->SetFontSize(-12, 0);
        link->SetWordWrap(false);
        link->CalcLayout();
    }
    // The hover has to be in place before the grab, since the colour is chosen by the hover state
    // when the link is painted.
    move(&hovered, hovered.GetTextRect().center());
    const QImage shot = panel.grab().toImage();
    EXPECT_TRUE(shot.save(reviewPathAtRatio(QStringLiteral("controls_hyperlink"))));
    // Leaving the text ends the mouse capture before the links are destroyed.
    move(&hovered, QPoint(0, 0));
    // The upper link's text is in the link colour, the hovered one's in the hover colour.
    const QColor linkColour(251, 164, 50), hoverColour(66, 99, 152);
    const QRect upper = normal.geometry(), lower = hovered.geometry();
    // Each link is checked for its own colour and for the absence of the other one. The two
    // colours differ by 185 in red alone, far beyond the tolerance of 24, so no pixel can count
    // for both.
    EXPECT_GT(countNear(shot, upper, linkColour), 20);
    EXPECT_EQ(countNear(shot, upper, hoverColour), 0);
    EXPECT_GT(countNear(shot, lower, hoverColour), 20);
    EXPECT_EQ(countNear(shot, lower, linkColour), 0);
}

TEST(ImageEx, AnimatesOnTheGuiThreadPausesAndEndsWithoutHanging)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const QString root = QDir::tempPath() + QStringLiteral("/clipwright-imageex-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(root + QStringLiteral("/normal"));
    // QFile::copy does not overwrite, so a file left by an earlier run with the same process id
    // would make the copy fail.
    QFile::remove(root + QStringLiteral("/normal/601.gif"));
    QFile::remove(root + QStringLiteral("/normal/602.gif"));
    ASSERT_TRUE(QFile::copy(clipwright::test::TestEnv::fixture(QStringLiteral("anim.gif")), root + QStringLiteral("/normal/601.gif")));
    ASSERT_TRUE(QFile::copy(clipwright::test::TestEnv::fixture(QStringLiteral("still.gif")), root + QStringLiteral("/normal/602.gif")));
    SkinRoot skin(root);
    QWidget page;
    page.resize(100, 50);
    page.show();

    {
        ImageEx still(QStringLiteral("GIF"), 602);
        ASSERT_TRUE(still.IsLoaded());
        still.InitAnimation(&page, 0, 0);
        EXPECT_FALSE(still.IsAnimating()); // one frame: nothing to play
        // A pause has no effect on an image that is not playing, so the state stays unpaused.
        still.SetPause(true);
        EXPECT_FALSE(still.IsPaused());
    }
    // Number 601 exists here only as a GIF, so asking for a PNG finds nothing, just as an unknown
    // number does.
    EXPECT_FALSE(ImageEx(QStringLiteral("PNG"), 601).IsLoaded());
    EXPECT_FALSE(ImageEx(QStringLiteral("GIF"), 4711).IsLoaded());

    // Held by pointer so that the test can destroy it at a chosen moment, while it is paused.
    auto moving = std::make_unique<ImageEx>(QStringLiteral("GIF"), 601);
    ASSERT_EQ(moving->GetFrameCount(), 3);
    moving->InitAnimation(&page, (page.width() - moving->GetWidth()) / 2, page.height() - moving->GetHeight());
    ASSERT_TRUE(moving->IsAnimating());
    QList<int> seen;
    EXPECT_TRUE(clipwright::test::waitFor(
        [&] {
            // Polling sees the same frame many times, so a frame is noted only when it differs
            // from the last one. Three entries therefore take two frame changes.
            if (seen.isEmpty() || seen.last() != moving->GetCurrentFrame())
                seen << moving->GetCurrentFrame();
            return seen.size() >= 3;
        },
        clipwright::test::kWaitBound, "three frames in turn"));
    moving->SetPause(true);
    EXPECT_TRUE(moving->IsPaused());
    const int frame = moving->GetCurrentFrame();
    // A step still due when the pause came would be served before a timer started now that runs
    // twice the longest frame delay.
    platform::ui::AnimatedImage art;
    // A second copy of the same art is loaded only to read the frame delays, from which the length
    // of the wait is derived.
    ASSERT_TRUE(art.LoadResource(601));
    int longest = 0;
    for (int i = 0; i < art.FrameCount(); ++i)
        longest = std::max(longest, art.DelayMs(i));
    QTimer marker;
    marker.setSingleShot(true);
    // A coarse timer may fire a few percent early; the precise type keeps the full wait.
    marker.setTimerType(Qt::PreciseTimer);
    marker.start(2 * longest);
    EXPECT_TRUE(clipwright::test::waitFor([&] { return !marker.isActive(); }, clipwright::test::kWaitBound,
                                          "the marker timer"));
    EXPECT_EQ(moving->GetCurrentFrame(), frame);
    moving.reset(); // paused: ends at once
    QDir(root).removeRecursively();
}
