// Split-parameter widgets: the duration text both ways, overtype editing, the parts clamp, the
// size presets and units, preset selection and the popup's clicks.
#include "controls/CSkinASButton.h"
#include "controls/EditText.h"

#include "ControlsTestSupport.h"
#include "platform/ui/Keyboard.h"

#include "common/TimeUnits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>

#include <limits>

using namespace controls;
using namespace controls::test;
using namespace platform::ui;

namespace {
using clipwright::test::kSecond;
} // namespace

// Formats a time and parses the text back. The parsed value may differ from the time, because the
// text holds whole seconds; a negative time is shown as zero. Text that does not fit the format
// gives -1, which the last checks cover.
TEST(SplitDuration, FormatsAndParses)
{
    struct Row
    {
        std::int64_t time;
        const char *text;
        std::int64_t parsed;
    };
    // The tenths are written as whole numbers: 895 / 10 is 89.5 seconds, shown as 90, and 595 / 10
    // is 59.5 seconds, where the carry makes a full minute. Hours grow past two digits as needed.
    const Row rows[] = {
        {90 * kSecond, "00:01:30", 90 * kSecond},
        {895 * kSecond / 10, "00:01:30", 90 * kSecond},   // a part of a second rounds up
        {595 * kSecond / 10, "00:01:00", 60 * kSecond},   // and carries
        {360'000 * kSecond, "100:00:00", 360'000 * kSecond},
        {5000LL * 3600 * kSecond, "5000:00:00", 5000LL * 3600 * kSecond}, // past 1193 hours
        {-1, "00:00:00", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(FormatDuration(r.time), QLatin1String(r.text));
        EXPECT_EQ(ParseDuration(QLatin1String(r.text)), r.parsed);
    }
    // Seconds of 60 are accepted and simply added up. Refused are hours of one digit, seconds of
    // three digits, and hours too large for the 64-bit result.
    EXPECT_EQ(ParseDuration(QStringLiteral("00:00:60")), 60 * kSecond);
    EXPECT_EQ(ParseDuration(QStringLiteral("1:00:00")), -1);
    EXPECT_EQ(ParseDuration(QStringLiteral("00:01:300")), -1);
    EXPECT_EQ(ParseDuration(QStringLiteral("99999999999999999:00:00")), -1);
}

TEST(SplitDuration, OvertypeEditing)
{
    struct Row
    {
        const char *name;
        const char *start;
        int selStart, selEnd;
        // A row sends either a key or a character; 0 means that this one is not sent.
        UINT key;
        char ch;
        const char *text;
        int caret; // -1: not checked
    };
    // Editing overwrites digits and keeps the length and the colons. Delete zeroes the digit after
    // the caret and steps over it, from 7 to 8; Backspace at 7 zeroes the digit at index 6, so 25
    // becomes 05. Over a selection, Delete zeroes all its digits. Up carries from 59 minutes into
    // the hour, and Down by an hour from 00:30:00 stops at zero instead of going negative.
    const Row rows[] = {
        {"1 before the first digit", "00:10:00", 0, 0, 0, '1', "10:10:00", 1},
        {"a letter", "00:10:00", 0, 0, 0, 'x', "00:10:00", 0},
        {"Delete over the last five", "00:10:20", 3, 8, VK_DELETE, 0, "00:00:00", 4},
        {"Delete before the last digit", "00:10:25", 7, 7, VK_DELETE, 0, "00:10:20", 8},
        {"Backspace before the last digit", "00:10:25", 7, 7, VK_BACK, 0, "00:10:05", 7},
        {"Up on the minutes of 00:59:00", "00:59:00", 4, 4, VK_UP, 0, "01:00:00", -1},
        {"Down on the hours of 00:30:00", "00:30:00", 1, 1, VK_DOWN, 0, "00:00:00", -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QWidget host;
        CSkinEditBaseDuration edit(&host);
        edit.SetValue(ParseDuration(QLatin1String(r.start)), true);
        SetEditSel(edit, r.selStart, r.selEnd);
        if (r.key)
            edit.SendMessage(WM_KEYDOWN, r.key);
        if (r.ch)
            edit.SendMessage(WM_CHAR, static_cast<WPARAM>(r.ch));
        EXPECT_EQ(edit.text(), QLatin1String(r.text));
        // The value has to follow the text after each edit, not just when the field is left.
        EXPECT_EQ(edit.GetValue(), ParseDuration(QLatin1String(r.text)));
        if (r.caret >= 0) {
            EXPECT_EQ(GetEditSel(edit).end, r.caret);
        }
    }
}

// The limit works in two stages: GetParts() already returns a held value while the typed text
// still stands, and the text itself is rewritten when the focus leaves.
TEST(SplitParts, HeldBetweenTwoAnd99999)
{
    SkinRoot skin(programSkin());
    QWidget host;
    CSkinASButtonParts parts(&host);
    ASSERT_TRUE(parts.SetBitmap(580));
    parts.Create(QStringLiteral("Parts"), QRect(0, 0, 10, 10), 7);
    struct Row
    {
        const char *typed;
        int read;   // before the focus leaves
        const char *after;
    };
    // Empty text reads as the minimum, and a number too long for an integer is held at the maximum
    // instead of wrapping round.
    const Row rows[] = {{"1", 2, "2"}, {"250000", 99999, "99999"}, {"17", 17, "17"}, {"", 2, "2"},
                        {"99999999999999999999999", 99999, "99999"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.typed);
        parts.Field().InnerEdit().setText(QLatin1String(r.typed));
        EXPECT_EQ(parts.GetParts(), r.read);
        // Sends the field the message for a lost focus directly, so the test needs no real focus
        // change.
        parts.Field().SendMessage(WM_EDIT_FOCUS_LOST, 0, 1);
        EXPECT_EQ(parts.Field().InnerEdit().text(), QLatin1String(r.after));
    }
}

// One button goes through all the steps, so each part starts from the unit and number the one
// before it left: MB, then GB through the preset, then KB through the unit list.
TEST(SplitSize, PresetsAndUnits)
{
    SkinRoot skin(programSkin());
    Recorder host;
    CSkinASButtonSize size(&host);
    ASSERT_TRUE(size.SetBitmap(580));
    size.Create(QStringLiteral("Size"), QRect(0, 0, 10, 10), 8);
    size.SetSelected(CSkinASButtonBase::kSelected);
    EXPECT_TRUE(size.UnitButton().isEnabled());
    EXPECT_EQ(size.GetUnit(), kUnitMB);

    // The DVD preset: 4.7 shown, the unit switched to GB.
    size.Field().OpenPresets();
    CSkinASPopupListBox &list = size.Field().PopupList()->ListBox();
    // No preset matches the current size, so none is marked.
    EXPECT_EQ(list.GetCurSel(), -1);
    const QRect dvd = list.visualItemRect(list.item(1));
    // The press alone chooses the entry and closes the list; no release is sent.
    list.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(dvd.center().x(), dvd.center().y()));
    EXPECT_EQ(size.Field().InnerEdit().text(), QStringLiteral("4.7"));
    EXPECT_EQ(size.GetUnit(), kUnitGB);
    // A GB is 1024 * 1024 * 1024 bytes here, and the fraction of a byte is cut off: 5046586572.8
    // gives 5046586572.
    EXPECT_EQ(size.GetSizeBytes(), static_cast<std::int64_t>(4.7 * 1073741824.0));
    EXPECT_FALSE(size.Field().PopupList()->isVisible());

    // KB chosen from the unit list with 700.0: the number stays.
    size.Field().InnerEdit().setText(QStringLiteral("700.0"));
    size.OpenUnitList();
    CSkinASPopupListBox &units = size.UnitList()->ListBox();
    // The unit constants serve as row numbers in this list, here and in the item() call below, so
    // the two orders have to stay the same.
    EXPECT_EQ(units.GetCurSel(), kUnitGB);
    const QRect kb = units.visualItemRect(units.item(kUnitKB));
    units.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(kb.center().x(), kb.center().y()));
    EXPECT_EQ(size.GetUnit(), kUnitKB);
    EXPECT_EQ(size.UnitButton().GetWindowText(), QStringLiteral("KB"));
    EXPECT_EQ(size.Field().InnerEdit().text(), QStringLiteral("700.0"));
    // Choosing a unit gives the number a new meaning instead of converting it: 700.0 now stands
    // for 716800 bytes.
    EXPECT_EQ(size.GetSizeBytes(), 700 * 1024);

    size.SetSize(3 * 1024 * 1024);
    // SetSize() does convert, into the unit that is set: 3145728 / 1024 = 3072.0 in KB.
    EXPECT_EQ(size.Field().InnerEdit().text(), QStringLiteral("3072.0"));
    size.SetUnit(kUnitGB);
    size.Field().InnerEdit().setText(QStringLiteral("99999999999"));
    // That many GB is about 1.07e20 bytes, beyond the 64-bit limit of about 9.2e18, so the result
    // stops at the maximum.
    EXPECT_EQ(size.GetSizeBytes(), std::numeric_limits<std::int64_t>::max());
    // The number edit takes digits, "." and Backspace only.
    size.Field().InnerEdit().setText(QString());
    // Sent as key events, because setText() would not pass through the key filter. The x and the
    // minus are dropped and the rest gives 1.5.
    for (const char c : {'1', 'x', '.', '5', '-'}) {
        QKeyEvent press(QEvent::KeyPress, QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(&size.Field().InnerEdit(), &press);
    }
    EXPECT_EQ(size.Field().InnerEdit().text(), QStringLiteral("1.5"));
    size.SetSelected(CSkinASButtonBase::kNormal);
    // Taking the selection away locks the unit button and the field together.
    EXPECT_FALSE(size.UnitButton().isEnabled());
    EXPECT_FALSE(size.Field().IsFieldEnabled());
}

// Keys as the keyboard gives them to the fields: Ctrl+A selects the whole text, and the size takes
// one decimal point only.
TEST(SplitFields, SelectAllAndOnePoint)
{
    SkinRoot skin(programSkin());
    QWidget host;
    CSkinASButtonDuration duration(&host);
    ASSERT_TRUE(duration.SetBitmap(580));
    duration.Create(QStringLiteral("Duration"), QRect(0, 0, 10, 10), 9);
    CSkinASButtonSize size(&host);
    ASSERT_TRUE(size.SetBitmap(580));
    size.Create(QStringLiteral("Size"), QRect(0, 0, 10, 10), 8);
    duration.SetSelected(CSkinASButtonBase::kSelected);
    size.SetSelected(CSkinASButtonBase::kSelected);
    duration.SetDuration(90 * kSecond);
    // Passes both the key code and the text, as a real key press does, since a field may look at
    // either.
    const auto type = [](QWidget &edit, int key, Qt::KeyboardModifiers modifiers, const QString &text) {
        QKeyEvent pressed(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&edit, &pressed);
    };
    struct Row
    {
        const char *name;
        CSkinEditBase *edit;
        // An empty string leaves the field as it is, so the duration row keeps the 90 seconds set
        // above.
        const char *typed; // before Ctrl+A
        const char *text;
    };
    // Only the second point is dropped; the digits after it still go in, so 700.00.15 becomes
    // 700.0015.
    const Row rows[] = {
        {"duration", &duration.Field().InnerEdit(), "", "00:01:30"},
        {"size", &size.Field().InnerEdit(), "700.00.15", "700.0015"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (*r.typed)
            r.edit->setText(QString());
        for (const char *c = r.typed; *c; ++c)
            type(*r.edit, QChar(*c).unicode(), Qt::NoModifier, QString(QChar(*c)));
        EXPECT_EQ(r.edit->text(), QLatin1String(r.text));
        // Puts the caret inside the text with nothing selected, so the selection checked below can
        // only come from Ctrl+A.
        r.edit->setCursorPosition(1);
        // Ctrl+A arrives with the control character 1 as its text. The fields' character filter
        // must not swallow it or insert it.
        type(*r.edit, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
        EXPECT_EQ(r.edit->selectedText(), QLatin1String(r.text));
    }
}

TEST(SplitDuration, PresetSelectionAndClicksOnTheSelectedEntry)
{
    SkinRoot skin(programSkin());
    QWidget host;
    CSkinASButtonDuration duration(&host);
    ASSERT_TRUE(duration.SetBitmap(580));
    duration.Create(QStringLiteral("Duration"), QRect(0, 0, 10, 10), 9);
    duration.SetSelected(CSkinASButtonBase::kSelected);
    // Five minutes is entry 1 of the presets; seven minutes is not among them, so nothing is
    // marked.
    for (const auto &[minutes, selected] : {std::pair{5, 1}, std::pair{7, -1}}) {
        duration.SetDuration(minutes * 60 * kSecond);
        duration.Field().OpenPresets();
        EXPECT_EQ(duration.Field().PopupList()->ListBox().GetCurSel(), selected) << minutes;
        duration.Field().PopupList()->Hide();
    }
    duration.SetDuration(5 * 60 * kSecond);
    duration.Field().OpenPresets();
    CSkinASPopupList &popup = *duration.Field().PopupList();
    CSkinASPopupListBox &list = popup.ListBox();
    const QRect five = list.visualItemRect(list.item(1));
    list.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(five.center().x(), five.center().y()));
    EXPECT_TRUE(popup.isVisible()); // the selected entry: nothing chosen
    // The popup is still open after the click on the marked entry, and losing the focus closes it
    // without changing the duration.
    list.SendMessage(WM_KILLFOCUS);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(duration.GetDuration(), 5 * 60 * kSecond);
    // Another entry: its value.
    duration.Field().OpenPresets();
    // Uses the list reference taken before the popup was closed, so the field has to reopen the
    // same popup instead of making a new one.
    const QRect hour = list.visualItemRect(list.item(4));
    list.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(hour.center().x(), hour.center().y()));
    EXPECT_EQ(duration.GetDuration(), 3600 * kSecond);
    EXPECT_EQ(duration.Field().Edit().text(), QStringLiteral("01:00:00"));
}
