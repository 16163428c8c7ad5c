// The skinned edits: the hundredths time-code edit (steps with carries, typing, paste, its three
// notifications), the plain edit's menu and focus notifications, the display fields' skins and
// the general edit that keeps Tab.
#include "controls/CSkinEdit.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinEditBase.h"
#include "controls/CSkinEditFrames.h"
#include "controls/EditText.h"

#include "ControlsTestSupport.h"
#include "core/RegisteredMessages.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

using namespace controls;
using namespace controls::test;
using namespace platform::ui;

namespace {

// The edit is constructed as a child of the parent, so parent is declared first and edit is
// destroyed first. In the reverse order the parent would be gone, and would have deleted its
// child, before the edit member's own destructor ran.
struct TimeEdit
{
    Recorder parent;
    CSkinEdit edit{&parent};
    TimeEdit(const char *text, bool timeCode = true)
    {
        // commits() looks for this id in the wParam of WM_TIME_FIELD_CHANGED, so the 42 here and
        // the 42 there must change together.
        edit.SetDlgCtrlID(42);
        edit.setGeometry(0, 0, 120, 24);
        edit.SetTimeCodeMode(timeCode);
        edit.setText(QLatin1String(text));
    }
    // The three notifications of a commit, in their order, counted.
    int commits()
    {
        // Matches three neighbouring entries of the parent's record, so a message recorded between
        // them would break the match. The lParam of 0 keeps the tagged notifications of the arrow
        // keys (139 and 134) out of the count. Callers pump first, since posted messages reach the
        // record only then.
        int n = 0;
        const auto &s = parent.seen;
        // The bound is written as i + 2 < size because size - 2 would wrap round to a huge
        // unsigned value with fewer than two messages recorded.
        for (std::size_t i = 0; i + 2 < s.size(); ++i)
            if (s[i].message == WM_TIME_EDIT && s[i].wParam == 1 && s[i + 1].message == WM_TIME_EDIT_COMMITTED &&
                s[i + 2].message == WM_TIME_FIELD_CHANGED && s[i + 2].wParam == 42 && s[i + 2].lParam == 0)
                ++n;
        return n;
    }
};

} // namespace

TEST(SkinEdit, StepsCarryAndHoursNeverWrap)
{
    struct Row
    {
        const char *start;
        int caret;
        UINT key;
        const char *text;
        bool changed;
    };
    // The caret picks the field: 0 to 2 touch the hours, 3 to 5 the minutes, 6 to 8 the seconds, 9
    // to 11 the hundredths. At 10, 5.00 seconds less one hundredth gives 4.99. Stepping down an
    // hour from 00:30 stops at zero and still counts as a change, while a step down from zero
    // changes nothing. With three hour digits the fields shift right by one, so caret 5 in
    // 100:00:00:00 is still in the minutes and gives 99:59.
    const Row rows[] = {
        {"00:00:05:00", 10, VK_DOWN, "00:00:04:99", true},
        {"23:10:00:00", 1, VK_UP, "24:10:00:00", true},   // no wrap at 24
        {"00:30:00:00", 1, VK_DOWN, "00:00:00:00", true},
        {"00:59:59:99", 10, VK_UP, "01:00:00:00", true},
        {"00:00:00:00", 4, VK_DOWN, "00:00:00:00", false},
        {"00:00:00:00", 10, VK_DOWN, "00:00:00:00", false},
        {"99:59:59:99", 7, VK_UP, "100:00:00:99", true},  // the hour field grows
        {"100:00:00:00", 5, VK_DOWN, "99:59:00:00", true}, // and reads back
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.start) + " key " + std::to_string(r.key) + " at " + std::to_string(r.caret));
        TimeEdit t(r.start);
        // Equal ends place the caret without selecting anything.
        SetEditSel(t.edit, r.caret, r.caret);
        t.edit.SendMessage(WM_KEYDOWN, r.key, 0);
        EXPECT_EQ(t.edit.text(), QLatin1String(r.text));
        Recorder::pump();
        EXPECT_EQ(t.commits(), r.changed ? 1 : 0);
        // An arrow key sends its own tagged notification, 139 for up and 134 for down, apart from
        // the commit. Exactly one is expected even in the two rows where the time stays at zero
        // and no commit follows.
        const LPARAM tag = r.key == VK_UP ? 139 : 134;
        int tagged = 0;
        for (const auto &s : t.parent.seen)
            tagged += s.message == WM_TIME_FIELD_CHANGED && s.lParam == tag;
        EXPECT_EQ(tagged, 1);
    }
}

TEST(SkinEdit, EveryKeystrokeCommitsAndNotifies)
{
    // The digits sit at positions 0, 1, 3, 4, 6, 7, 9 and 10, with colons at 2, 5 and 8. The caret
    // positions below follow from that.
    TimeEdit t("00:10:20:30");
    SetEditSel(t.edit, 3, 3);
    // A letter leaves the digits alone but still moves the caret from 3 to 4 and commits, so a
    // commit does not imply a changed time.
    t.edit.SendMessage(WM_CHAR, 'a');
    EXPECT_EQ(t.edit.text(), QStringLiteral("00:10:20:30"));
    EXPECT_EQ(GetEditSel(t.edit).end, 4);
    Recorder::pump();
    EXPECT_EQ(t.commits(), 1);

    // The 5 overwrites the digit at position 4, turning minutes 10 into 15. The caret then skips
    // the colon at 5 and lands on 6.
    t.edit.SendMessage(WM_CHAR, '5');
    EXPECT_EQ(t.edit.text(), QStringLiteral("00:15:20:30"));
    EXPECT_EQ(GetEditSel(t.edit).end, 6);

    // Backspace: the key zeroes the digit before the caret, its character moves the caret left.
    SetEditSel(t.edit, 7, 7);
    // Caret 7 stands right after the 2 of the seconds 20, so that 2 becomes 0. Both messages are
    // sent by hand because the key and its character do different halves of the work.
    t.edit.SendMessage(WM_KEYDOWN, VK_BACK);
    t.edit.SendMessage(WM_CHAR, 8);
    EXPECT_EQ(t.edit.text(), QStringLiteral("00:15:00:30"));
    EXPECT_EQ(GetEditSel(t.edit).end, 6);
    // Delete zeroes through the selection's end and moves one right of its start.
    SetEditSel(t.edit, 9, 9);
    // With the empty selection at 9, the digit at position 9 counts as its end, so hundredths 30
    // become 00 and the caret goes to 10.
    t.edit.SendMessage(WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(t.edit.text(), QStringLiteral("00:15:00:00"));
    EXPECT_EQ(GetEditSel(t.edit).end, 10);
}

TEST(SkinEdit, PasteCommitsTimeCodesOnlyWithTheBehaviourOn)
{
    struct Row
    {
        const char *clip;
        bool timeCode;
        const char *text;
        int commits;
    };
    // A commit count of 1 does not mean that the clip was accepted: the short clip resets the time
    // to zero and is announced, while the clip with a letter leaves both text and parent
    // untouched.
    const Row rows[] = {
        {"01:02:03:04", true, "01:02:03:04", 1},
        {"12:30", true, "00:00:00:00", 1},         // too short: no time, committed as 0
        {"01:02:0x:04", true, "00:00:07:00", 0},   // a letter: nothing
        {"12:30", false, "00:00:07:0012:30", 0},   // a plain edit pastes as any edit
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.clip);
        TimeEdit t("00:00:07:00", r.timeCode);
        // Puts the caret behind the text with nothing selected, so that the plain edit's paste
        // appends. The time-code rows replace the whole text in spite of that caret.
        t.edit.end(false);
        SetClipboardText(QLatin1String(r.clip));
        t.edit.SendMessage(WM_PASTE);
        EXPECT_EQ(t.edit.text(), QLatin1String(r.text));
        Recorder::pump();
        EXPECT_EQ(t.commits(), r.commits);
    }
}

TEST(SkinEdit, ControlKeysActOnceThroughTheTimeCodeHandlers)
{
    // Ctrl+X only copies a time code and Ctrl+V replaces it whole: the edit's own key handling
    // must not also cut or insert.
    struct Row
    {
        Qt::Key key;
        const char *text;
        const char *clipboard;
    };
    // Both rows start from the text 00:00:07:00 and the clipboard 01:02:03:04. After Ctrl+X the
    // clipboard holds the old text and the text stays; after Ctrl+V the text equals the clipboard,
    // which stays.
    const Row rows[] = {
        {Qt::Key_X, "00:00:07:00", "00:00:07:00"},
        {Qt::Key_V, "01:02:03:04", "01:02:03:04"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        TimeEdit t("00:00:07:00");
        SetClipboardText(QStringLiteral("01:02:03:04"));
        t.edit.end(false);
        // Selects the whole text backwards from its end, so that an additional ordinary cut would
        // empty the field and show up in the text check.
        t.edit.home(true);
        QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(&t.edit, &control);
        // Real key events go through the widget's own key handling, which a message sent with
        // SendMessage would not exercise. The press of Ctrl itself comes first, as from a
        // keyboard.
        QKeyEvent key(QEvent::KeyPress, r.key, Qt::ControlModifier);
        QApplication::sendEvent(&t.edit, &key);
        Recorder::pump();
        EXPECT_EQ(t.edit.text(), QLatin1String(r.text));
        EXPECT_EQ(GetClipboardText(), QLatin1String(r.clipboard));
    }
}

TEST(SkinEditMenu, GreysItsItemsAndPastesOverTheSelectionOrTheWholeText)
{
    Recorder parent;
    CSkinEditMenu edit(&parent);
    Menu &menu = *edit.GetContextMenu();
    const auto greyed = [&](UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    // Text left on the clipboard by an earlier test would enable Paste and fail the first check.
    QGuiApplication::clipboard()->clear();
    edit.UpdateMenuStates();
    EXPECT_TRUE(greyed(CSkinEditMenu::kCut) && greyed(CSkinEditMenu::kCopy) && greyed(CSkinEditMenu::kPaste) &&
                greyed(CSkinEditMenu::kSelectAll));

    // setText leaves no selection, so Cut and Copy stay grey although there is text. Paste needs
    // only clipboard text and Select All only some text in the field.
    SetClipboardText(QStringLiteral("clip"));
    edit.setText(QStringLiteral("some text"));
    edit.UpdateMenuStates();
    EXPECT_TRUE(greyed(CSkinEditMenu::kCut));
    EXPECT_TRUE(greyed(CSkinEditMenu::kCopy));
    EXPECT_FALSE(greyed(CSkinEditMenu::kPaste));
    EXPECT_FALSE(greyed(CSkinEditMenu::kSelectAll));

    // Through the menu: Paste without a selection replaces the whole text.
    ModalScript script;
    // The answer is queued before the message is sent, because the popup asks for it while the
    // message is being handled.
    script.answerPopupMenu(CSkinEditMenu::kPaste);
    edit.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(5, 5));
    Recorder::pump();
    EXPECT_EQ(edit.text(), QStringLiteral("clip"));

    edit.setText(QStringLiteral("some text"));
    // Positions 0 to 4 cover the word "some", so the paste yields "clip text". The later range 5
    // to 9 covers "text", and cutting it leaves the trailing space.
    SetEditSel(edit, 0, 4);
    edit.UpdateMenuStates();
    EXPECT_FALSE(greyed(CSkinEditMenu::kCut));
    edit.SendMessage(WM_COMMAND, CSkinEditMenu::kPaste);
    EXPECT_EQ(edit.text(), QStringLiteral("clip text"));
    SetEditSel(edit, 5, 9);
    edit.SendMessage(WM_COMMAND, CSkinEditMenu::kCut);
    EXPECT_EQ(edit.text(), QStringLiteral("clip "));
    EXPECT_EQ(GetClipboardText(), QStringLiteral("text"));
}

TEST(SkinEditBase, FocusNotificationsAndMenuCommands)
{
    Recorder parent;
    // The second edit exists to take the focus away, which is what makes the first one report the
    // loss.
    CSkinEditBase edit(&parent), other(&parent);
    edit.SetFocusNotify(&parent, 7);
    // Focus events reach a child only in a shown, active window, so both steps come before
    // setFocus.
    parent.show();
    QApplication::setActiveWindow(&parent);
    edit.setFocus();
    QCoreApplication::processEvents();
    other.setFocus();
    QCoreApplication::processEvents();
    // The counts are asserted first: without any such message the loop below would check nothing
    // and pass.
    ASSERT_EQ(parent.count(WM_EDIT_FOCUS_GAINED), 1);
    ASSERT_EQ(parent.count(WM_EDIT_FOCUS_LOST), 1);
    for (const auto &s : parent.seen)
        if (s.message == WM_EDIT_FOCUS_LOST || s.message == WM_EDIT_FOCUS_GAINED) {
            EXPECT_EQ(s.lParam, 7);
        }
    // The owner's menu commands 32780 and 32816 copy and paste the whole text.
    edit.setText(QStringLiteral("12.5"));
    // Selects just the 1, so that a copy limited to the selection would put "1" on the clipboard
    // instead of "12.5".
    SetEditSel(edit, 0, 1);
    MessageLoop::Post(edit.GetSafeHwnd(), WM_COMMAND, ID_EDIT_COPY_TO_CLIPBOARD);
    Recorder::pump();
    EXPECT_EQ(GetClipboardText(), QStringLiteral("12.5"));
    SetClipboardText(QStringLiteral("3.0"));
    MessageLoop::Post(edit.GetSafeHwnd(), WM_COMMAND, ID_EDIT_PASTE_FROM_CLIPBOARD);
    Recorder::pump();
    EXPECT_EQ(edit.text(), QStringLiteral("3.0"));
}

TEST(SkinEditGeneral, TabStaysInTheField)
{
    QWidget host;
    CSkinEditGeneral edit(&host);
    // A second field gives Tab somewhere to go. Without it the focus would stay in the edit
    // whether or not the edit kept the key.
    QLineEdit next(&host);
    EXPECT_EQ(edit.SendMessage(WM_GETDLGCODE), 0x83);
    host.show();
    QApplication::setActiveWindow(&host);
    edit.setFocus();
    QCoreApplication::processEvents();
    // The check after the Tab means something only if the edit had the focus before it.
    ASSERT_TRUE(edit.hasFocus());
    edit.SetText(QStringLiteral("abc"));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(&edit, &tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
}

TEST(SkinEditCoords, CompactLookReskinsOnlyOnChange)
{
    // Set before the control is created, so that its backgrounds are looked up in the program's
    // art.
    SkinRoot skin(programSkin());
    QWidget host;
    CSkinEditCoords coords(&host);
    coords.Create(QRect(QPoint(0, 0), coords.GetSize()), 5);
    EXPECT_EQ(coords.GetBackgroundId(), 440);
    coords.SetCompact(true);
    EXPECT_EQ(coords.GetBackgroundId(), 627);
    EXPECT_EQ(coords.GetSize(), QSize(139, 34));
    // The look stays compact while its background is put back to 440 by hand. If the second
    // SetCompact(true) applied the skin again, the id would read 627; 440 shows that it did
    // nothing.
    ASSERT_TRUE(coords.SetBackgroundBitmap(440, 34, 1, 34, 10, 4)); // a marker for the second call
    coords.SetCompact(true);
    EXPECT_EQ(coords.GetBackgroundId(), 440);
    // An id without art is refused with false.
    EXPECT_FALSE(coords.SetBackgroundBitmap(4711, 1, 1, 1, 0, 0));
    coords.SetEditText(QStringLiteral("48.1, 11.5"));
    EXPECT_EQ(coords.GetEditWindow()->text(), QStringLiteral("48.1, 11.5"));
    EXPECT_TRUE(coords.GetEditWindow()->isReadOnly());
}
