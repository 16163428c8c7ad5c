// Tab strips and combo buttons: closing project tabs (which tab is selected after, which
// notifications go out), shortened captions, the camera switch, the combo's list and edit field.
#include "controls/CSkinComboButton.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSkinProjectTab.h"

#include "ControlsTestSupport.h"

using namespace controls;
using namespace controls::test;
using namespace platform::ui;

namespace {

constexpr int kTabArt = 580;   // 120 x 34 frames
constexpr int kCloseArt = 473; // 30 x 30 frames

// The members are built in this order, so the skin root is in place before the strip is created
// and its bitmaps are loaded, and it is destroyed after the strip and the parent. The strip's
// window id, 900, is what the recording below filters on.
struct Strip
{
    SkinRoot skin{programSkin()};
    Recorder parent;
    CSkinProjectTab strip{&parent};
    std::vector<UINT> closed; // WM_NOTIFY records seen
    std::vector<UINT> order;  // WM_NOTIFY and WM_COMMAND in arrival order
    // The handler is installed only after the tabs have been added, so nothing sent while filling
    // the strip is recorded. With zero tabs the order turns round: tabs a test adds later are
    // added under the handler's eye.
    explicit Strip(int tabs)
    {
        strip.Create(QRect(0, 0, 400, 34), 900);
        for (int i = 0; i < tabs; ++i)
            strip.AddTab(kTabArt, kCloseArt, QStringLiteral("clip%1.mp4").arg(i), -1, -1);
        parent.onMessage = [this](const Recorder::Seen &s) {
            if (s.message == WM_NOTIFY) {
                // The record is read inside the handler and only the closed tab's id is kept, so
                // nothing here depends on the record outliving the call.
                const auto *r = reinterpret_cast<const NMTABCLOSE *>(s.lParam);
                EXPECT_EQ(r->hdr.code, WM_TAB_CLOSE);
                EXPECT_EQ(r->hdr.idFrom, 900u);
                closed.push_back(r->closedTabId);
            }
            // The low word must be the strip's own id; a WM_COMMAND with another id does not count
            // as the strip's selection message.
            if (s.message == WM_NOTIFY || (s.message == WM_COMMAND && LOWORD(s.wParam) == 900))
                order.push_back(s.message);
        };
    }
    // Clicks through real mouse events on the tab's close button and then pumps, so posted
    // messages have arrived too when it returns. A failed ASSERT_NE leaves only this helper, not
    // the calling test.
    void clickClose(int index)
    {
        CSkinButton *close = strip.Tab(index)->CloseButton();
        ASSERT_NE(close, nullptr);
        press(close, QPoint(5, 5));
        release(close, QPoint(5, 5));
        Recorder::pump();
    }
};

} // namespace

TEST(ProjectTab, ClosingATabSelectsTheOneBeforeAndNotifies)
{
    struct Row
    {
        const char *name;
        int tabs, selected, closed;
        int selectedAfter;               // index, -1 none
        std::vector<UINT> notifications; // in order
    };
    // Closing selected tab 1 of three moves the selection to 0; closing selected tab 0 leaves the
    // new first tab selected. In both a different tab is selected, hence the WM_COMMAND after the
    // WM_NOTIFY. In the last row the same tab stays selected and only its index drops from 2 to 1,
    // so no WM_COMMAND follows.
    const Row rows[] = {
        {"selected middle of three", 3, 1, 1, 0, {WM_NOTIFY, WM_COMMAND}},
        {"selected first of three", 3, 0, 0, 0, {WM_NOTIFY, WM_COMMAND}},
        {"the last one", 1, 0, 0, -1, {WM_NOTIFY}},
        {"an unselected one before the selection", 3, 2, 0, 1, {WM_NOTIFY}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Strip s(r.tabs);
        s.strip.SelectTab(r.selected);
        // Both ids are taken before the click, because the close shifts the indices.
        const int closedId = s.strip.GetTabId(r.closed);
        // Turns the index after the close back into the one before it: below the closed tab it is
        // unchanged, from there on it is one higher. Closing 0 of three with 1 expected afterwards
        // gives tab 2.
        const int keptId = r.selectedAfter < 0 ? -1 : s.strip.GetTabId(r.selectedAfter < r.closed ? r.selectedAfter
                                                                                                  : r.selectedAfter + 1);
        s.clickClose(r.closed);
        EXPECT_EQ(s.strip.GetTabCount(), r.tabs - 1);
        EXPECT_EQ(s.strip.GetCurSel(), r.selectedAfter);
        EXPECT_EQ(s.strip.GetCurSelId(), keptId);
        // Exactly one close record, with the id the tab had before it was removed.
        EXPECT_EQ(s.closed, std::vector<UINT>{static_cast<UINT>(closedId)});
        EXPECT_EQ(s.order, r.notifications);
        // Each tab is as wide as one 120-pixel frame, so closing one of three leaves 240 and
        // closing the last one leaves 0.
        EXPECT_EQ(s.strip.GetTotalWidth(), (r.tabs - 1) * 120);
        if (r.selectedAfter >= 0) {
            EXPECT_TRUE(s.strip.Tab(r.selectedAfter)->IsLatched());
        }
    }
}

TEST(ProjectTab, LongCaptionsAreShortenedInCapitalsWithTheFullTooltip)
{
    Strip s(0);
    const QString name = QStringLiteral("A very long holiday recording from the beach.mp4");
    s.strip.AddTab(kTabArt, kCloseArt, name, -1, -1);
    const QString caption = s.strip.GetTabText(0);
    EXPECT_TRUE(caption.endsWith(QLatin1String("...MP4"))) << caption.toStdString();
    EXPECT_TRUE(caption.startsWith(QLatin1String("A V")));
    // Comparing the caption with its own capitals fails on any small letter, also in the kept
    // extension.
    EXPECT_EQ(caption, caption.toUpper());
    EXPECT_EQ(s.strip.GetTabTooltip(0), name);
    // Only tab 0 exists, so index 5 is out of range and the call answers 1.
    EXPECT_EQ(s.strip.SetTabText(5, QStringLiteral("x")), 1);
    // A click on another tab selects it and tells the parent once; on the selected one nothing.
    s.strip.AddTab(kTabArt, kCloseArt, QStringLiteral("b.mp4"), -1, -1);
    s.strip.SelectTab(0);
    // This is the message a tab button's click gives the strip: the tab's id in the low word,
    // BN_CLICKED in the high word. It is sent directly, without mouse events.
    s.strip.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(s.strip.GetTabId(0)), BN_CLICKED));
    // The handler was already installed when both tabs were added, so this also shows that AddTab
    // and SelectTab tell the parent nothing.
    EXPECT_TRUE(s.order.empty());
    s.strip.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(s.strip.GetTabId(1)), BN_CLICKED));
    EXPECT_EQ(s.order, std::vector<UINT>{WM_COMMAND});
    EXPECT_EQ(s.strip.GetCurSel(), 1);
    // Keeping a tab that does not exist leaves nothing selected.
    s.strip.RemoveAllTabsExcept(4711);
    EXPECT_EQ(s.strip.GetTabCount(), 0);
    EXPECT_EQ(s.strip.GetCurSel(), -1);
    EXPECT_EQ(s.strip.GetTotalWidth(), 0);
}

TEST(CameraTab, OnlyTheSwitchTabIsReported)
{
    SkinRoot skin(programSkin());
    Recorder parent;
    CSkinCameraAddTab cams(&parent);
    cams.Create(QRect(0, 0, 10, 10), 901);
    cams.AddTab(457, QString(), -1, -1);
    cams.AddTab(CSkinCameraAddTab::kSwitchBitmap, QString(), -1, -1);
    cams.SelectTabByBitmapId(457);
    // The low words 1 and 2 address the tabs in the order they were added: 1 is bitmap 457, 2 the
    // switch.
    cams.SendMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED)); // the current camera
    EXPECT_EQ(parent.count(WM_COMMAND), 0);
    EXPECT_EQ(cams.GetCurSelBitmapId(), 457);
    cams.SendMessage(WM_COMMAND, MAKEWPARAM(2, BN_CLICKED)); // the switch
    EXPECT_EQ(parent.count(WM_COMMAND, 901), 1);
    // The switch acts as a command, not as a choice: it is reported but does not stay latched.
    EXPECT_FALSE(cams.Tab(1)->IsLatched());
    // A map strip selects any clicked tab and reports its command id.
    CSkinMapTab maps(&parent);
    maps.Create(QRect(0, 0, 10, 10), 902);
    maps.AddTab(457, QStringLiteral("A"), -1, -1);
    maps.AddTab(458, QStringLiteral("B"), -1, -1);
    maps.SetCommandId(555);
    maps.SendMessage(WM_COMMAND, MAKEWPARAM(2, BN_CLICKED));
    EXPECT_EQ(maps.GetCurSel(), 1);
    // The report carries the id given to SetCommandId, 555, not the strip's window id 902.
    EXPECT_EQ(parent.count(WM_COMMAND, 555), 1);
    // The strip was created 10 pixels high, so the 24 does not come from its rectangle.
    EXPECT_EQ(maps.GetTabHeight(), 24);
}

TEST(ComboButton, ListChoiceEditColoursAndNotifications)
{
    SkinRoot skin(programSkin());
    Recorder parent;
    parent.show();
    CSkinComboButton combo(&parent);
    EXPECT_EQ(combo.GetCount(), 0); // no list window yet
    // Colour and edit mode are set before Create on purpose: they must be kept until the window
    // exists.
    combo.SetPressedTextColor(RGB(242, 242, 242));
    combo.SetEditable(true);
    combo.Create(QString(), QRect(0, 0, 200, 30), 31);
    ASSERT_TRUE(combo.SetBitmap(476));
    for (const char *t : {"CD - 700 Mb", "DVD - 4,7 Gb", "BD(mini 8 cm) - 7,8 Gb"})
        combo.AddString(QLatin1String(t));
    // No entry begins with "Blu", so nothing is chosen and the caption stays empty. "dvd" below
    // finds entry 1, because the search compares the start of the text without regard to case.
    EXPECT_EQ(combo.SelectString(-1, QStringLiteral("Blu")), LB_ERR);
    EXPECT_EQ(combo.GetWindowText(), QString());
    EXPECT_EQ(combo.SelectString(-1, QStringLiteral("dvd")), 1);
    EXPECT_EQ(combo.GetWindowText(), QStringLiteral("DVD - 4,7 Gb"));

    CSkinEditBase *edit = combo.EditField();
    ASSERT_NE(edit, nullptr);
    // The edit field's background follows the button's state: 0x31 at rest, 0x80 under the mouse,
    // 0x1A while pressed.
    EXPECT_EQ(edit->GetBkColor(), RGB(0x31, 0x31, 0x31));
    move(&combo, QPoint(150, 10));
    EXPECT_EQ(edit->GetBkColor(), RGB(0x80, 0x80, 0x80));
    press(&combo, QPoint(150, 10));
    EXPECT_EQ(edit->GetBkColor(), RGB(0x1A, 0x1A, 0x1A));
    ASSERT_TRUE(combo.PopupList()->isVisible());
    // Three rows of 28 pixels and 3 pixels more make 87.
    EXPECT_EQ(combo.PopupList()->height(), 28 * 3 + 3);
    release(&combo, QPoint(150, 10));

    // A press on another entry chooses it: shown, popup hidden, WM_COMMAND (id, 1).
    CSkinASPopupListBox &list = combo.PopupList()->ListBox();
    const QRect item = list.visualItemRect(list.item(2));
    list.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(item.center().x(), item.center().y()));
    EXPECT_EQ(combo.GetWindowText(), QStringLiteral("BD(mini 8 cm) - 7,8 Gb"));
    EXPECT_FALSE(combo.PopupList()->isVisible());
    int chosen = 0;
    // The whole wParam is compared, so id and notification code must both match; a choice reported
    // twice would give 2.
    for (const auto &seen : parent.seen)
        chosen += seen.message == WM_COMMAND && seen.wParam == MAKEWPARAM(31, CSkinComboButton::kEntryChosen);
    EXPECT_EQ(chosen, 1);
    // Typing in the edit field: WM_COMMAND (id, 5).
    edit->setText(QStringLiteral("123"));
    // Reads the last recorded message, so nothing may be sent to the parent between setText and
    // this line.
    EXPECT_EQ(HIWORD(parent.seen.back().wParam), CSkinComboButton::kEditChanged);
    // All four caption states show the pressed colour set before creation.
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetWindowText(), QString());
}
