/*
 * Exercises the skinned label, progress bar, page tree, drag helper and menu icon lookup through
 * their public calls and through window or mouse messages. A Recorder usually serves as parent
 * widget and collects the messages the controls send; where these arrive through the queue,
 * Recorder::pump() has to run before they are counted. Popup menus and drags are answered by a
 * ModalScript, which also logs what was asked, so a test can prove that nothing was started. Text
 * layout is checked with a fixed-width measurer, which keeps the expected positions independent of
 * installed fonts.
 */
#include "controls/CDragFileHelper.h"
#include "controls/CPreferenceTree.h"
#include "controls/CSkinProgress.h"
#include "controls/CSkinPushButton.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinStaticDragSource.h"
#include "controls/MenuIcons.h"

#include "ControlsTestSupport.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include <QMimeData>

#include <memory>

using namespace controls;
using namespace controls::test;
using platform::ui::FixedWidthMeasurer;
using platform::ui::TextLine;

namespace {

// Text and top-left corner of one laid-out line. The defaulted comparison lets EXPECT_EQ compare
// whole vectors, and PrintTo, found by GoogleTest through the argument's namespace, makes a
// mismatch readable.
struct Placed
{
    QString text;
    QPoint at;
    bool operator==(const Placed &) const = default;
};

// Runs the label's own Layout() with 10 by 12 pixel characters and keeps just the two values the
// table compares.
std::vector<Placed> placed(CSkinStatic &label)
{
    const FixedWidthMeasurer measurer(10, 12);
    std::vector<Placed> out;
    for (const TextLine &line : label.Layout(measurer))
        out.push_back({line.text, line.topLeft});
    return out;
}

void PrintTo(const Placed &p, std::ostream *os)
{
    *os << '"' << p.text.toStdString() << "\" at " << p.at.x() << "," << p.at.y();
}

} // namespace

// Layouts with 10-pixel characters and 12-pixel lines.
TEST(SkinStatic, LaysOutLinesWrapsAndCutsFromTheFront)
{
    const QString path = QStringLiteral("/home/user/videos/holiday-2026/a-very-long-name.mp4").left(30);
    // The expected offsets rest on this length: 30 characters are 300 pixels in a label 100 wide,
    // so centring gives (100 - 300) / 2 = -100 and right alignment 100 - 300 = -200.
    ASSERT_EQ(path.size(), 30); // 300 pixels
    struct Row
    {
        const char *name;
        QString text;
        bool center, right, wrap;
        std::vector<Placed> expected;
        // Being last and defaulted, it can be left out of the rows that test the cut from the
        // front.
        bool ellipsis = false; // kept start, ellipsis at the end instead of the cut from the front
    };
    // The flags stand in the order center, right, wrap. Tab stops lie 60 pixels apart: "a" ends at
    // 10, so "b" starts at 60, while "abcdefg" ends at 70 and pushes "h" to 120. Centred or
    // right-aligned single lines also sit in the middle vertically, (40 - 12) / 2 = 14; the other
    // rows start at 0. With an ellipsis, 10 characters fit: nine are kept plus the ellipsis, and
    // "Size: 1280" fills the width exactly and stays whole.
    const std::vector<Row> rows = {
        {"CR LF: two lines, whatever the wrap flag", QStringLiteral("ab\r\ncd"), false, false, true,
         {{QStringLiteral("ab"), {0, 0}}, {QStringLiteral("cd"), {0, 12}}}},
        {"tab stops every 6 characters", QStringLiteral("a\tb\nabcdefg\th"), false, false, false,
         {{QStringLiteral("a"), {0, 0}}, {QStringLiteral("b"), {60, 0}}, {QStringLiteral("abcdefg"), {0, 12}},
          {QStringLiteral("h"), {120, 12}}}},
        {"centred lines", QStringLiteral("ab\nc"), true, false, false,
         {{QStringLiteral("ab"), {40, 0}}, {QStringLiteral("c"), {45, 12}}}},
        {"a long path left: its end from x 0", path, false, false, false, {{path.right(10), {0, 0}}}},
        {"a long path centred: its middle, cut at both sides", path, true, false, false, {{path, {-100, 14}}}},
        {"a long path right-aligned", path, false, true, false, {{path, {-200, 14}}}},
        {"wrapped words", QStringLiteral("one two three"), false, false, true,
         {{QStringLiteral("one two"), {0, 0}}, {QStringLiteral("three"), {0, 12}}}},
        {"an ampersand is shown", QStringLiteral("Tom & Jerry"), true, false, false,
         {{QStringLiteral("Tom & Jerry"), {-5, 14}}}},
        {"a long text keeps its start and ends in an ellipsis",
         QStringLiteral("Size: 1280x720, 25 fps"), false, false, false,
         {{QStringLiteral("Size: 128") + QChar(0x2026), {0, 0}}}, true},
        {"a text that fits takes no ellipsis", QStringLiteral("Size: 1280"), false, false, false,
         {{QStringLiteral("Size: 1280"), {0, 0}}}, true},
        {"spaces before the ellipsis are dropped", QStringLiteral("Size:      1280"), false, false,
         false, {{QStringLiteral("Size:") + QChar(0x2026), {0, 0}}}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Recorder parent;
        // A new label for each row keeps flags set by one row from reaching the next.
        CSkinStatic label(&parent);
        label.Create(row.text, QRect(0, 0, 100, 40), 1023);
        label.SetCenter(row.center);
        label.SetRightAlign(row.right);
        label.SetWrap(row.wrap);
        // Both calls belong together: the cut from the front is switched off before the ellipsis
        // at the end is asked for. Rows without the flag show the label's default.
        if (row.ellipsis) {
            label.SetCut(false);
            label.SetEndEllipsis(true);
        }
        EXPECT_EQ(placed(label), row.expected);
    }
}

TEST(SkinStatic, DefaultFontIsMadeOnceFromTheHeightSetBeforeIt)
{
    CSkinStatic label;
    label.SetFontHeight(20);
    // This first LabelFont() call creates the font, so the height of 20 has to be set before it;
    // the 40 set afterwards no longer has an effect.
    const int first = QFontMetrics(label.LabelFont()).height();
    label.SetFontHeight(40);
    EXPECT_EQ(QFontMetrics(label.LabelFont()).height(), first);
    EXPECT_NEAR(first, 20, 2); // a cell height
    label.SetText(QStringLiteral("abc"));
    EXPECT_GT(label.GetTextWidth(), 0);
}

TEST(SkinStatic, ContextMenuOnlyWithTextAndItsCommandsReachTheOwner)
{
    // Declared first and therefore destroyed last, so the skin outlives the label and its menu.
    SkinRoot skin(programSkin());
    Recorder parent;
    parent.show();
    CSkinStatic label(&parent);
    label.Create(QString(), QRect(0, 0, 100, 20), 1025);
    label.SetContextMenu(IDR_LABEL_MENU);
    label.SetContextSubmenu(1);
    // Fatal on failure, because the next check dereferences the menu.
    ASSERT_NE(label.GetContextMenu(), nullptr);
    // The menu's items have their shared icons.
    EXPECT_FALSE(label.GetContextMenu()->GetSubMenu(1)->FindItem(ID_BROWSE_FILE, MF_BYCOMMAND)->icon.isNull());

    platform::ui::ModalScript script;
    script.answerPopupMenu(ID_BROWSE_FILE).persistent();
    label.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(5, 5));
    EXPECT_TRUE(script.asked().empty()); // an empty label shows no menu

    label.SetText(QStringLiteral("clip.mp4"));
    label.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(5, 5));
    ASSERT_EQ(script.asked().size(), 1u);
    // The chosen command is looked for at the parent only after the queue has run. It arrives with
    // the label's handle in wParam and the command id in lParam, so one owner can tell several
    // labels apart.
    Recorder::pump();
    ASSERT_EQ(parent.count(WM_SKINSTATIC_COMMAND), 1);
    EXPECT_EQ(parent.seen.back().wParam, label.GetSafeHwnd().value());
    EXPECT_EQ(parent.seen.back().lParam, static_cast<LPARAM>(ID_BROWSE_FILE));

    label.SetTooltipText(QStringLiteral("/videos/clip.mp4"));
    for (const bool copyTooltip : {false, true}) {
        label.SetCopyTooltipText(copyTooltip);
        // Posts the command straight to the label, without the menu. The two passes expect
        // different texts, so a clipboard left over from the first pass can't satisfy the second.
        platform::ui::PostMessage(label.GetSafeHwnd(), WM_COMMAND, ID_COPY_TO_CLIPBOARD);
        Recorder::pump();
        EXPECT_EQ(platform::ui::GetClipboardText(),
                  copyTooltip ? QStringLiteral("/videos/clip.mp4") : QStringLiteral("clip.mp4"));
    }
}

// The parent reads the text of a mouse-move message through the label's handle: the text while
// the label lives, nothing once it is gone (never a dangling address).
TEST(SkinStatic, MouseMessagesCarryAHandleThatOutlivesTheLabelSafely)
{
    Recorder parent;
    parent.show();
    std::vector<QString> read;
    // The text is looked up while the message is being delivered, not when it was queued; that is
    // what makes the label's lifetime matter here.
    parent.onMessage = [&](const Recorder::Seen &s) {
        if (s.message == WM_SKINSTATIC_MOUSEMOVE)
            read.push_back(CSkinStatic::TextOf(s.lParam));
    };
    auto label = std::make_unique<CSkinStatic>(&parent);
    label->Create(QStringLiteral("input.mp4"), QRect(0, 0, 100, 20), 1024);
    move(label.get(), QPoint(3, 3));
    Recorder::pump();
    leave(label.get());
    Recorder::pump();
    EXPECT_EQ(parent.count(WM_SKINSTATIC_MOUSELEAVE, 1024), 1);
    // Queues a second move message and leaves it undelivered. The label is destroyed next, so the
    // pump hands the parent a handle whose label is gone, and TextOf() must give an empty string
    // for it.
    move(label.get(), QPoint(4, 4));
    label.reset(); // gone before its message is read
    Recorder::pump();
    EXPECT_EQ(read, (std::vector<QString>{QStringLiteral("input.mp4"), QString()}));
}

TEST(SkinProgress, PositionsAboveTheRangeAreIgnoredAndTheFillEndsWhereItShould)
{
    SkinRoot skin(programSkin());
    Recorder parent;
    CSkinProgress bar(&parent);
    bar.Create(QRect(0, 0, 104, 5), 1100);
    EXPECT_FALSE(bar.SetBitmap(4711));
    ASSERT_TRUE(bar.SetBitmap(179));
    bar.SetPos(50);
    // Ignored, not clamped: the position stays 50 instead of becoming 100.
    bar.SetPos(101);
    EXPECT_EQ(bar.GetPos(), 50);
    EXPECT_EQ(bar.GetPercent(), 50);
    EXPECT_EQ(bar.FillEnd(), 50);
    const QImage shot = bar.grab().toImage();
    // The grabbed image is in device pixels, so logical coordinates are scaled. At a ratio of 2,
    // the last pixel of column 49 is 49 * 2 + 1 = 99 and column 50 starts at 100. The fill end is
    // exclusive: 49 still has the accent colour, 50 doesn't.
    const int r = static_cast<int>(shot.devicePixelRatio());
    const QColor accent(0xFB, 0xA4, 0x32);
    EXPECT_EQ(shot.pixelColor(2 * r, 2 * r), accent);
    EXPECT_EQ(shot.pixelColor(49 * r + r - 1, 2 * r), accent);
    EXPECT_NE(shot.pixelColor(50 * r, 2 * r), accent);
    // Unlike 101, a negative position does take effect: the fill end drops from 50 to 2, the width
    // of the bar's left end.
    bar.SetPos(-5);
    EXPECT_EQ(bar.FillEnd(), 2);
    // Narrower than its ends: only the ends, nothing stretched backwards.
    bar.resize(3, 5);
    bar.SetPos(100);
    EXPECT_EQ(bar.FillEnd(), 2);
    EXPECT_FALSE(bar.grab().toImage().isNull());
}

TEST(PreferenceTree, SelectionLatchesOneButtonAndShowsOnePage)
{
    SkinRoot skin(programSkin());
    Recorder parent;
    // Qt reports a child as visible only when its parent is shown too. The pages are created after
    // this call and so start hidden, which means that a visible page was shown by the selection.
    parent.show();
    CPreferenceTree tree(&parent);
    tree.Create(QRect(0, 0, 120, 200), 1500);
    QWidget page1(&parent), page2(&parent);
    PreferencePageRecord records[] = {{392, &page1, QStringLiteral("General")}, {392, &page2, QStringLiteral("Hotkeys")}};
    tree.AddItem(&records[0]);
    tree.AddItem(&records[1]);
    ASSERT_EQ(tree.GetCount(), 2);
    EXPECT_EQ(tree.Button(1)->geometry(), QRect(0, 34, 114, 34));

    // The return value alone doesn't show whether the selection changed: -1 gives 0, just as the
    // valid index 1 does below. Hence the checks that the selection is still -1 and that no
    // command was sent.
    EXPECT_EQ(tree.SetCurSel(-1), 0);
    EXPECT_EQ(tree.SetCurSel(3), 2);
    EXPECT_EQ(tree.GetCurSel(), -1);
    EXPECT_EQ(parent.count(WM_COMMAND, 1500), 0);

    EXPECT_EQ(tree.SetCurSel(1), 0);
    EXPECT_EQ(tree.GetCurSel(), 1);
    EXPECT_TRUE(tree.Button(1)->IsLatched());
    EXPECT_TRUE(page2.isVisible());
    EXPECT_FALSE(page1.isVisible());
    EXPECT_EQ(parent.count(WM_COMMAND, 1500), 1);

    // Releases the button behind the tree's back, so the next call has to latch it again although
    // the index is unchanged. The command count staying at 1 shows that reselecting doesn't notify
    // the owner.
    tree.Button(1)->SetPressed(false);
    EXPECT_EQ(tree.SetCurSel(1), 0); // the selected index again: latched, nothing sent
    EXPECT_TRUE(tree.Button(1)->IsLatched());
    EXPECT_EQ(parent.count(WM_COMMAND, 1500), 1);

    // A click on the first page's button.
    press(tree.Button(0), QPoint(5, 5));
    // The click takes the same path as SetCurSel(): latch moved, page switched and one more
    // command, 2 in total.
    release(tree.Button(0), QPoint(5, 5));
    EXPECT_EQ(tree.GetCurSel(), 0);
    EXPECT_TRUE(tree.Button(0)->IsLatched());
    EXPECT_FALSE(tree.Button(1)->IsLatched());
    EXPECT_TRUE(page1.isVisible());
    EXPECT_EQ(parent.count(WM_COMMAND, 1500), 2);
    tree.SetItemText(0, QStringLiteral("Allgemein"));
    EXPECT_EQ(tree.Button(0)->GetWindowText(), QStringLiteral("Allgemein"));
}

namespace {

// Records the two protected hooks in call order, so a test can see that they bracket the drag and
// that a refused drag calls neither.
class HookedDrag : public CDragFileHelper
{
public:
    HookedDrag() : CDragFileHelper(nullptr) {}
    std::vector<QString> hooks;

protected:
    void OnBeginDrag() override { hooks.push_back(QStringLiteral("begin")); }
    void OnEndDrag() override { hooks.push_back(QStringLiteral("end")); }
};

} // namespace

TEST(DragFile, OffersTheFileAndOptionallyAnInProgramFormat)
{
    // Spaces and non-ASCII letters have to survive the conversion to a file URL and back.
    const QString path = QStringLiteral("/tmp/Fahrt über den Paß/clip 1.mp4");
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> plain(CDragFileHelper::MakeDragData(path, QString(), nullptr, 0));
    EXPECT_EQ(platform::ui::LocalFilesOf(*plain), QStringList{path});
    EXPECT_TRUE(plain->hasFormat(QStringLiteral("text/uri-list")));

    const char bytes[] = {1, 2, 3};
    struct Row
    {
        QString name;
        const void *data;
        std::size_t size;
        bool offered;
    };
    // The extra format is offered only with a name, a non-null pointer and a size above 0; each of
    // the last three rows breaks one of these conditions.
    const Row rows[] = {{QStringLiteral("item"), bytes, 3, true},
                        {QString(), bytes, 3, false},
                        {QStringLiteral("item"), nullptr, 3, false},
                        {QStringLiteral("item"), bytes, 0, false}};
    for (const Row &row : rows) {
        std::unique_ptr<QMimeData> mime(CDragFileHelper::MakeDragData(path, row.name, row.data, row.size));
        QByteArray payload;
        EXPECT_EQ(platform::ui::GetInProgramData(*mime, QStringLiteral("item"), &payload), row.offered);
        if (row.offered) {
            // The array has no terminating zero, so its length must be passed. The payload is
            // compared only where the format was offered.
            EXPECT_EQ(payload, QByteArray(bytes, 3));
        }
    }

    platform::ui::ModalScript script;
    script.answerDragDrop(platform::ui::DROPEFFECT_COPY);
    HookedDrag drag;
    // Two effects are allowed, and the result is the one the drop chose, not the allowed set.
    EXPECT_EQ(drag.DragFile(path, platform::ui::DROPEFFECT_COPY | platform::ui::DROPEFFECT_MOVE),
              platform::ui::DROPEFFECT_COPY);
    EXPECT_EQ(drag.hooks, (std::vector<QString>{QStringLiteral("begin"), QStringLiteral("end")}));
    EXPECT_EQ(drag.DragFile(QString(), platform::ui::DROPEFFECT_COPY), 0u);
    EXPECT_EQ(script.asked().size(), 1u); // the empty path started nothing
    EXPECT_EQ(drag.hooks.size(), 2u);
}

TEST(DragFile, FileLabelStartsADragOnTheFirstMoveAfterAPress)
{
    Recorder parent;
    parent.show();
    CSkinStaticDragSource label(&parent);
    label.Create(QStringLiteral("clip.mp4"), QRect(0, 0, 100, 20), 1026);
    label.SetTooltipText(QStringLiteral("/videos/clip.mp4"));
    platform::ui::ModalScript script;
    script.answerDragDrop(platform::ui::DROPEFFECT_COPY).persistent();

    press(&label, QPoint(10, 10));
    EXPECT_TRUE(label.IsArmed());
    release(&label, QPoint(10, 10));
    EXPECT_FALSE(label.IsArmed());
    EXPECT_TRUE(script.asked().empty()); // a press without movement

    press(&label, QPoint(10, 10));
    // One pixel of movement with the button held is enough; there is no minimum distance. Starting
    // the drag disarms the label, so the second move, though the button is still down, doesn't
    // start another.
    move(&label, QPoint(11, 10), Qt::LeftButton);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].kind, platform::ui::ModalRequest::Kind::DragDrop);
    EXPECT_EQ(script.asked()[0].style, platform::ui::DROPEFFECT_COPY);
    EXPECT_FALSE(label.IsArmed());
    move(&label, QPoint(12, 10), Qt::LeftButton);
    EXPECT_EQ(script.asked().size(), 1u);
}

TEST(MenuIcons, CommandsFindTheirCells)
{
    SkinRoot skin(programSkin());
    struct Row
    {
        UINT command;
        int cell;
    };
    const Row rows[] = {{33234, 0}, {33122, 3}, {ID_COPY_TO_CLIPBOARD, 8}, {32816, 9}, {ID_OPEN_IN_PROGRAM, 11},
                        {ID_BROWSE_FILE, 12}, {33235, 56}, {32790, 59}, {33260, 60}, {4711, -1}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(MenuIconCell(row.command), row.cell);
        // Ties the two lookups together: the icon is null exactly when the command has no cell, as
        // for 4711 with -1.
        EXPECT_EQ(MenuIconFor(row.command).isNull(), row.cell < 0);
    }
    // value(0) yields an invalid size for an empty list, so an icon without pixmaps fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(MenuIconOfCell(8).availableSizes().value(0), QSize(20, 20) * platform::ui::Resources::PixelRatio());
}
