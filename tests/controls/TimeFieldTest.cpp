// The time fields: texts in both modes (hour fields of any length), stepping with a frame
// converter, overtype typing, Backspace, Delete, paste, the step buttons' repeat, read-only focus,
// the context menu's mirrored states, and which notifications are posted and which sent.
#include "controls/CSkinEditFramesEx.h"
#include "controls/EditText.h"
#include "controls/MenuIcons.h"
#include "controls/TimeFieldText.h"

#include "ControlsTestSupport.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include "common/TimeUnits.h"

#include <QClipboard>
#include <QGuiApplication>

#include <string>

using namespace controls;
using namespace controls::test;
using namespace platform::ui;

namespace {

using clipwright::test::kMs;
using clipwright::test::kSecond;

// Whether the button's delay or repeat timer runs, stopping it if so: with neither running, no
// step can follow.
bool repeating(CButtonScroll &button)
{
    // Both timers are stopped before the results are combined. Written as one || expression, a
    // running delay timer would leave the repeat timer untouched.
    const bool delay = button.KillTimer(1);
    const bool repeat = button.KillTimer(2);
    return delay || repeat;
}

// Frames at num/den per second: frame k starts at ceil(k * den * 1e7 / num).
struct FakeFrames : IFrameInSecCB
{
    std::int64_t num, den;
    FakeFrames(std::int64_t n, std::int64_t d) : num(n), den(d) {}
    // The running index of the frame shown at t. Rounding down here matches the rounding up in
    // timeOf, so the index of a frame's own start time is that frame again.
    std::int64_t indexAt(std::int64_t t) const { return t * num / (den * kSecond); }
    // The first frame that starts at or after the given second. At 30000/1001, second 2 lies at
    // 59.94 frames, so its first frame is 60.
    std::int64_t firstOf(std::int64_t secondStart) const
    {
        return (secondStart * num + den * kSecond - 1) / (den * kSecond);
    }
    // Rounds up so that the start never falls into the frame before. Frame 89 at 30000/1001 starts
    // at 29,696,333.3 units; 29,696,334 reads back as 89, while 29,696,333 would read back as 88.
    std::int64_t timeOf(std::int64_t index) const { return (index * den * kSecond + num - 1) / num; }
    // Counts the frame from the first one of its second. At 25 fps, 1.2 s is frame 30 and second 1
    // begins with frame 25, which gives 5.
    HRESULT GetFrameInSecond(std::int64_t time, int *frame) override
    {
        *frame = static_cast<int>(indexAt(time) - firstOf(time / kSecond * kSecond));
        return S_OK;
    }
    HRESULT GetFrameTime(std::int64_t secondStart, int frame, std::int64_t *time) override
    {
        // The frame number may run out of its second and then lands in a neighbouring one: frame
        // -1 of second 1 at 25 fps is index 24, at 0.96 s. An index before frame 0 becomes time 0.
        const std::int64_t index = firstOf(secondStart) + frame;
        *time = index < 0 ? 0 : timeOf(index);
        return S_OK;
    }
};

// A time field with window id 77 on a recording parent. The edit member refers into the frame, so
// it must stay declared after it. Each test or row builds its own, which starts the message counts
// at zero.
struct Field
{
    Recorder parent;
    CSkinEditFramesEx frame{&parent};
    CSkinEditFrames &edit = frame.Edit();
    explicit Field(IFrameInSecCB *converter = nullptr, int mode = kTimeMilliseconds)
    {
        frame.SetFrameInSecCB(converter);
        frame.SetAlignment(4 + 16);
        frame.Create(QRect(0, 0, 180, 34), 77);
        frame.SetTimeMode(mode);
    }
    void caret(int pos) { SetEditSel(edit, pos, pos); }
    // Counts what the parent has received so far. A posted notification shows up only after
    // Recorder::pump(), a sent one at once; the tests use this to tell the two apart.
    int posted() { return parent.count(WM_TIME_FIELD_CHANGED, 77); }
};

} // namespace

TEST(TimeFieldText, FormatsAndParsesBothModesAtAnyHourLength)
{
    FakeFrames pal(25, 1), ntsc(30000, 1001);
    struct Row
    {
        const char *name;
        std::int64_t time;
        int mode;
        IFrameInSecCB *converter;
        const char *text;
        std::int64_t parsed; // the text read back in the same mode
    };
    // 2^32 milliseconds end shortly after 1193 hours, so the 1200-hour row shows that the value is
    // not cut to 32 bits. In the 29.97 fps row, second 2 begins with frame 60, so frame 89 is
    // shown as 29. Without a converter the frame part is 00.
    const Row rows[] = {
        {"no value", -1, kTimeMilliseconds, nullptr, "00:00:00,000", 0},
        {"62.5 s", 62'500 * kMs, kTimeMilliseconds, nullptr, "00:01:02,500", 62'500 * kMs},
        {"100 hours read back", 360'000 * kSecond, kTimeMilliseconds, nullptr, "100:00:00,000", 360'000 * kSecond},
        {"past 1193 hours, no wrap", 1200LL * 3600 * kSecond + kMs, kTimeMilliseconds, nullptr, "1200:00:00,001",
         1200LL * 3600 * kSecond + kMs},
        {"frame 5 at 25 fps", kSecond + 200 * kMs, kTimeFrames, &pal, "00:00:01;05", kSecond + 200 * kMs},
        {"frame 29 at 29.97 fps", ntsc.timeOf(60 + 29), kTimeFrames, &ntsc, "00:00:02;29", ntsc.timeOf(60 + 29)},
        {"frames without converter", 7 * kSecond, kTimeFrames, nullptr, "00:00:07;00", 7 * kSecond},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FormatFieldTime(r.time, r.mode, r.converter, true), QLatin1String(r.text));
        const std::int64_t back = ParseFieldTime(QLatin1String(r.text), r.mode, r.converter);
        // A parsed value of 0 marks the row whose time, -1, has no text of its own and is shown as
        // zero. There only the text has to survive the round trip.
        if (r.parsed) {
            EXPECT_EQ(back, r.parsed);
        } else { // the frame's start, at or before the time
            EXPECT_EQ(FormatFieldTime(back, r.mode, r.converter, true), QLatin1String(r.text));
        }
    }
    EXPECT_EQ(FormatFieldTime(kSecond, kTimeFrames, &pal, false), QStringLiteral("00:00:01;00"));
    // The second argument is the number of hour digits, so 3 gives three h positions.
    EXPECT_EQ(TimeFieldMask(kTimeMilliseconds, 3), QStringLiteral("hhh:mm:ss;ddd"));

    struct Paste
    {
        const char *text;
        int mode;
        std::int64_t value;
    };
    // The separator and the digits after it together decide the mode: a comma wants three digits,
    // a dot or colon two, so 50 hundredths are 500 ms. Minutes above 59 are accepted and carried,
    // 75 minutes being 4500 s. The 20-digit hour does not fit into 64 bits and must be refused,
    // not wrapped.
    const Paste pastes[] = {
        {"00:01:02,500", kTimeMilliseconds, 62'500 * kMs},
        {"00:01:02.50", kTimeHundredths, 62'500 * kMs},
        {"00:01:02:50", kTimeHundredths, 62'500 * kMs},
        {"00:75:00,000", kTimeMilliseconds, 4500 * kSecond},
        {"1:01:02,500", kTimeNone, -1},
        {"00:01:02,50", kTimeNone, -1},
        {"00:01:02.500", kTimeNone, -1},
        {"99999999999999999999:00:00,000", kTimeNone, -1},
    };
    for (const Paste &p : pastes) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(PastedTimeMode(QLatin1String(p.text), nullptr), p.mode);
        EXPECT_EQ(ParseFieldTime(QLatin1String(p.text), p.mode, nullptr), p.value);
    }
}

TEST(TimeField, StepsTheFieldUnderTheCaret)
{
    FakeFrames pal(25, 1), ntsc(30000, 1001);
    struct Row
    {
        const char *name;
        IFrameInSecCB *converter;
        int mode;
        std::int64_t time;
        int caret; // -1: after the last character
        UINT key;
        const char *text;
    };
    // In "00:00:00,000" the hours are at 0 and 1, the minutes at 3 and 4, the seconds at 6 and 7,
    // the milliseconds from 9. An hour down from 00:30 would be negative and ends at 0. At 29.97
    // fps, one down from frame 60 is frame 59; second 1 begins with frame 30, so it reads 29.
    const Row rows[] = {
        {"hours down from 00:30 stop at 0", nullptr, kTimeMilliseconds, 1800 * kSecond, 1, VK_DOWN, "00:00:00,000"},
        {"milliseconds down from 0 stay", nullptr, kTimeMilliseconds, 0, 10, VK_DOWN, "00:00:00,000"},
        {"after the end steps milliseconds", nullptr, kTimeMilliseconds, 0, -1, VK_UP, "00:00:00,001"},
        {"on a separator steps the field before", nullptr, kTimeMilliseconds, 0, 5, VK_UP, "00:01:00,000"},
        {"seconds up carry into minutes", nullptr, kTimeMilliseconds, 59 * kSecond, 7, VK_UP, "00:01:00,000"},
        {"99 hours up grows the hour field", nullptr, kTimeMilliseconds, 99 * 3600 * kSecond, 0, VK_UP,
         "100:00:00,000"},
        {"frame 0 down: last frame of the previous second", &pal, kTimeFrames, kSecond, -1, VK_DOWN, "00:00:00;24"},
        {"frame 24 up: next second", &pal, kTimeFrames, 960 * kMs, -1, VK_UP, "00:00:01;00"},
        {"29.97 fps frame 0 down", &ntsc, kTimeFrames, ntsc.timeOf(60), -1, VK_DOWN, "00:00:01;29"},
        {"frame step without converter keeps the value", nullptr, kTimeFrames, kSecond, -1, VK_UP, "00:00:01;00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Field f(r.converter, r.mode);
        f.frame.SetTime(r.time, true);
        // The end position is taken after SetTime because the text's length depends on the time: a
        // third hour digit moves everything behind it.
        f.caret(r.caret < 0 ? static_cast<int>(f.edit.text().size()) : r.caret);
        f.edit.SendMessage(WM_KEYDOWN, r.key, 0);
        EXPECT_EQ(f.edit.text(), QLatin1String(r.text));
        EXPECT_TRUE(f.edit.hasSelectedText()); // the stepped field stays selected
        // SetTime has sent nothing either, and the single message after the pump shows that it
        // posted nothing.
        EXPECT_EQ(f.posted(), 0);
        Recorder::pump();
        EXPECT_EQ(f.posted(), 1); // posted, not sent
    }
}

// Digits, Backspace and Delete change the text in place, the value and its normalised text
// follow on Enter or when the field is left; a step reads the typed text first.
TEST(TimeField, TypingBackspaceAndDeleteOvertypeTheMask)
{
    struct Row
    {
        const char *name;
        const char *start;
        int selStart, selEnd;
        UINT key;          // WM_KEYDOWN, or 0
        const char *chars; // WM_CHAR each, or none
        const char *typed; // the text right after the keys
        int caret;
        const char *read;  // the text once read
    };
    // Editing keeps the length of the text. A 9 over positions 3 to 8 of 00:12:34,567 first zeroes
    // the selected digits, then lands on position 3: 00:90:00,567, read later as 01:30:00,567.
    // Backspace at 7 zeroes the 2 at position 6 and leaves the caret at 7; Delete at 7 zeroes the
    // 5 there and moves on to 8.
    const Row rows[] = {
        {"7 into the tens of minutes gives 75 minutes", "00:05:00,000", 3, 3, 0, "7", "00:75:00,000", 4,
         "01:15:00,000"},
        {"a digit on a separator only moves on", "00:05:00,000", 2, 2, 0, "7", "00:05:00,000", 3, "00:05:00,000"},
        {"a letter is swallowed", "00:05:00,000", 3, 3, 0, "a", "00:05:00,000", 3, "00:05:00,000"},
        {"a digit over a selection zeroes it first", "00:12:34,567", 3, 8, 0, "9", "00:90:00,567", 4,
         "01:30:00,567"},
        {"Backspace zeroes the digit before the caret", "00:10:25,000", 7, 7, VK_BACK, "", "00:10:05,000", 7,
         "00:10:05,000"},
        {"Delete zeroes the digit at the caret", "00:10:25,000", 7, 7, VK_DELETE, "", "00:10:20,000", 8,
         "00:10:20,000"},
        {"Delete over a selection", "00:10:25,000", 3, 8, VK_DELETE, "", "00:00:00,000", 4, "00:00:00,000"},
    };
    // Both ways of ending the typing must read the text alike, so every row runs once with each.
    for (const bool byEnter : {true, false}) {
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(r.name) + (byEnter ? ", Enter" : ", focus left"));
            Field f;
            const std::int64_t start = ParseFieldTime(QLatin1String(r.start), kTimeMilliseconds, nullptr);
            f.frame.SetTime(start, true);
            SetEditSel(f.edit, r.selStart, r.selEnd);
            if (r.key)
                f.edit.SendMessage(WM_KEYDOWN, r.key, 0);
            for (const char *c = r.chars; *c; ++c)
                f.edit.SendMessage(WM_CHAR, static_cast<WPARAM>(*c), 0);
            EXPECT_EQ(f.edit.text(), QLatin1String(r.typed));
            EXPECT_EQ(GetEditSel(f.edit).end, r.caret);
            Recorder::pump();
            EXPECT_EQ(f.posted(), 0); // typing does not notify
            // Enter is handled before dispatch, so PreTranslateMessage is called directly. Leaving
            // the field is imitated by sending WM_KILLFOCUS, which needs no active window.
            if (byEnter) {
                Msg enter{f.edit.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
                f.edit.PreTranslateMessage(enter);
            } else {
                f.edit.SendMessage(WM_KILLFOCUS, 0, 0);
            }
            EXPECT_EQ(f.edit.text(), QLatin1String(r.read));
            // The value must agree with the normalised text, not only the display.
            EXPECT_EQ(f.frame.GetTime(), ParseFieldTime(QLatin1String(r.read), kTimeMilliseconds, nullptr));
        }
    }
    // Frames: 07;20 typed over 05;05 is not carried into 08;00 by the 25 it passes through.
    FakeFrames frames(25, 1);
    Field framed(&frames, kTimeFrames);
    // 5 s and 5 of 25 frames, shown as 00:00:05;05.
    framed.frame.SetTime(5 * kSecond + 5 * kSecond / 25, true);
    SetEditSel(framed.edit, 6, 6);
    // Four digits fill both fields without a key for the separator, so the caret has to step over
    // it after the 7. After the 2 the text is 07;25, and at 25 fps frame 25 is already the next
    // second. Reading the text after each key would therefore turn it into 08;00 before the last
    // digit arrives.
    for (const char c : {'0', '7', '2', '0'})
        framed.edit.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 0);
    EXPECT_EQ(framed.edit.text(), QLatin1String("00:00:07;20"));
    Msg enter{framed.edit.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    framed.edit.PreTranslateMessage(enter);
    EXPECT_EQ(framed.edit.text(), QLatin1String("00:00:07;20"));
    EXPECT_EQ(framed.frame.GetTime(), 7 * kSecond + 20 * kSecond / 25);

    // Up on typed minutes steps from what was typed.
    Field f;
    f.frame.SetTime(0, true);
    SetEditSel(f.edit, 3, 3);
    // The text now says 20 minutes while the value is still 0, and the caret is still in the
    // minutes. A step from the old value would show 00:01:00,000.
    f.edit.SendMessage(WM_CHAR, static_cast<WPARAM>('2'), 0);
    f.edit.SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(f.edit.text(), QLatin1String("00:21:00,000"));
}

TEST(TimeField, PasteTakesTheThreeFormsAndCopyTakesTheWholeText)
{
    struct Row
    {
        const char *clip; // null: no text on the clipboard
        std::int64_t value;
        int notified;
    };
    const std::int64_t before = 5 * kSecond;
    // A notification does not mean a new value. Text made of permitted characters posts one even
    // if it is no time and the old 5 s stay; a letter or an empty clipboard posts none. Blanks
    // around the time are ignored.
    const Row rows[] = {
        {"00:01:02,500", 62'500 * kMs, 1},
        {"  00:01:02.50 ", 62'500 * kMs, 1},
        {"00:01:02:50", 62'500 * kMs, 1},
        {"1:01:02,500", before, 1},   // allowed characters, not a time
        {"12:30", before, 1},         // too short
        {"00:01:0a,500", before, 0},  // a letter: ignored
        {nullptr, before, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.clip ? r.clip : "(no text)");
        Field f;
        f.frame.SetTime(before, true);
        // The clipboard is shared by all rows, so each one sets or clears it. Otherwise the row
        // without text would paste what the row before left behind.
        if (r.clip)
            SetClipboardText(QLatin1String(r.clip));
        else
            QGuiApplication::clipboard()->clear();
        f.edit.SendMessage(WM_PASTE);
        EXPECT_EQ(f.frame.GetTime(), r.value);
        Recorder::pump();
        EXPECT_EQ(f.posted(), r.notified);
    }
    // Ctrl+X copies the whole text, selection or not, and leaves it in place.
    Field f;
    f.frame.SetTime(62'500 * kMs, true);
    // Only the minutes are selected, so a copy limited to the selection would give "01".
    SetEditSel(f.edit, 3, 5);
    // Ctrl reaches the field as a key message of its own and must come before the X, which alone
    // would be an ordinary key.
    f.edit.SendMessage(WM_KEYDOWN, VK_CONTROL, 0);
    f.edit.SendMessage(WM_KEYDOWN, 'X', 0);
    Recorder::pump();
    EXPECT_EQ(GetClipboardText(), QStringLiteral("00:01:02,500"));
    EXPECT_EQ(f.edit.text(), QStringLiteral("00:01:02,500"));
}

TEST(TimeField, StepButtonsRepeatAndSendTheirNotification)
{
    Field f;
    f.frame.SetTime(0, true);
    f.caret(7); // seconds
    CButtonScroll &up = f.frame.IncrementButton();
    // The press steps inside the message itself, before any timer runs.
    up.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(1, 1));
    EXPECT_EQ(f.frame.GetTime(), 1 * kSecond); // at once
    EXPECT_EQ(f.posted(), 1);                   // sent: seen without pumping
    // Timer 1 is the delay, timer 2 the repeat. Sending their messages by hand makes the number of
    // steps exact: one from the press, none from timer 1, two from timer 2, so 3 s in all.
    up.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(f.frame.GetTime(), 1 * kSecond); // the delay only switches to the repeat
    up.SendMessage(WM_TIMER, 2);
    up.SendMessage(WM_TIMER, 2);
    EXPECT_EQ(f.frame.GetTime(), 3 * kSecond);
    // Leaving the button while it is held ends the press and the repeat without a button-up
    // message.
    up.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(up.IsPushed());
    EXPECT_FALSE(repeating(up)); // stopped
    EXPECT_EQ(f.frame.GetTime(), 3 * kSecond);
    // The real timers: a press, 500 ms, then 50 ms steps until the release.
    up.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(1, 1));
    // The value starts at 3 s and the press makes it 4, so reaching 6 takes at least two steps of
    // the repeat timer. The wait may overshoot on a slow machine, hence >= and not an exact value.
    EXPECT_TRUE(waitFor([&] { return f.frame.GetTime() >= 6 * kSecond; }, kWaitBound, "three repeated steps"));
    up.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(1, 1));
    // Read after the release, because the number of steps made by then is not known beforehand.
    const std::int64_t atRelease = f.frame.GetTime();
    EXPECT_GE(atRelease, 6 * kSecond);
    EXPECT_FALSE(repeating(up));
    EXPECT_EQ(f.frame.GetTime(), atRelease);
    // The decrement button steps down.
    f.caret(7);
    f.frame.DecrementButton().SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(1, 1));
    f.frame.DecrementButton().SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(1, 1));
    EXPECT_EQ(f.frame.GetTime(), atRelease - kSecond);
}

TEST(TimeField, StepButtonsWithoutAutoRepeatStepOnce)
{
    // Starting from 0, the press gives 1 s, so 3 s proves that the repeat is running before it is
    // turned off.
    Field f;
    f.frame.SetTime(0, true);
    f.caret(7);
    CButtonScroll &up = f.frame.IncrementButton();
    // Turned off while a repeat runs: it ends at once.
    up.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(1, 1));
    EXPECT_TRUE(waitFor([&] { return f.frame.GetTime() >= 3 * kSecond; }, kWaitBound, "two repeated steps"));
    // The button is still held here: turning the repeat off has to stop a running timer, not only
    // keep the next press from starting one.
    up.EnableAutoRepeat(false);
    const std::int64_t stopped = f.frame.GetTime();
    EXPECT_FALSE(repeating(up));
    EXPECT_EQ(f.frame.GetTime(), stopped);
    up.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(1, 1));
    // A press while off steps once however long it is held; back on, it repeats again.
    f.caret(7);
    up.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(1, 1));
    // Not even the delay timer was started by this press.
    EXPECT_FALSE(repeating(up));
    up.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(1, 1));
    EXPECT_EQ(f.frame.GetTime(), stopped + kSecond);
    up.EnableAutoRepeat(true);
    f.caret(7);
    up.SendMessage(WM_LBUTTONDOWN, 0, MAKEPOINTLPARAM(1, 1));
    // The value is at stopped + 1 s before this press, which makes it + 2 s; the third second can
    // only come from the repeat.
    EXPECT_TRUE(waitFor([&] { return f.frame.GetTime() >= stopped + 3 * kSecond; }, kWaitBound, "two repeated steps"));
    up.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(1, 1));
}

TEST(TimeField, ReadOnlyFieldNeverKeepsTheFocusAndGreysItsMenu)
{
    Field f;
    f.parent.show();
    // Qt gives a widget the keyboard focus only in an active window, so the parent is shown and
    // activated first.
    QApplication::setActiveWindow(&f.parent);
    f.edit.setFocus();
    QCoreApplication::processEvents();
    // An assertion that stops the test: if the field could not take the focus here, its lack of
    // focus further down would prove nothing.
    ASSERT_TRUE(f.edit.hasFocus());
    Recorder::pump();
    EXPECT_EQ(f.posted(), 1); // focus gained: posted
    f.frame.SetReadOnly(true);
    // The parent takes the focus first, so that the setFocus below is a real change and the
    // read-only field has to give it up again.
    f.parent.setFocus();
    QCoreApplication::processEvents();
    f.edit.setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.edit.hasFocus());
    EXPECT_FALSE(f.frame.IncrementButton().isEnabled());
    EXPECT_FALSE(f.frame.DecrementButton().isEnabled());
    // GetMenuState returns a set of flags, so the grey bit is masked out. Read-only greys Copy as
    // well as Paste.
    EXPECT_TRUE(f.edit.GetContextMenu()->GetMenuState(ID_TIME_COPY, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(f.edit.GetContextMenu()->GetMenuState(ID_TIME_PASTE, MF_BYCOMMAND) & MF_GRAYED);
    f.frame.SetReadOnly(false);
    EXPECT_TRUE(f.frame.IncrementButton().isEnabled());
    EXPECT_FALSE(f.edit.GetContextMenu()->GetMenuState(ID_TIME_COPY, MF_BYCOMMAND) & MF_GRAYED);
}

TEST(TimeField, ContextMenuMirrorsTheOwnerMenuAndPassesPositioningOn)
{
    // The owner's menu: submenu 2 holds the time formats, submenu 4 the positioning commands.
    Menu owner;
    // Five popups are appended because submenus are addressed by position and the highest one used
    // is 4.
    for (int i = 0; i < 5; ++i)
        owner.AppendPopup(QStringLiteral("Menu %1").arg(i), std::make_shared<Menu>());
    owner.GetSubMenu(2)->AppendMenu(MF_CHECKED, ID_TIME_AND_FRAMES, QStringLiteral("Time and frames"));
    owner.GetSubMenu(2)->AppendMenu(MF_GRAYED, ID_TIME_MODE, QStringLiteral("Time"));
    owner.GetSubMenu(4)->AppendMenu(MF_CHECKED, ID_SLIDER_KFRAME_POSITIONING, QStringLiteral("Slider"));
    owner.GetSubMenu(4)->AppendMenu(0, ID_MARKERS_KFRAME_POSITIONING, QStringLiteral("Markers"));
    SkinRoot skin(programSkin());
    Field f;
    f.frame.SetOwnerMenu(&owner);
    // The answer must be prepared before WM_CONTEXTMENU is sent, because that call shows the popup
    // and needs a choice to return.
    ModalScript script;
    script.answerPopupMenu(ID_SLIDER_KFRAME_POSITIONING);
    f.edit.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(10, 10));
    Menu &menu = *f.edit.GetContextMenu();
    // The states are read after the popup has closed, so they are still on the field's own menu.
    // The Markers item, without flags at the owner, shows that the states are taken item by item.
    EXPECT_TRUE(menu.GetMenuState(ID_TIME_AND_FRAMES, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(ID_TIME_MODE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(menu.GetMenuState(ID_SLIDER_KFRAME_POSITIONING, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(menu.GetMenuState(ID_MARKERS_KFRAME_POSITIONING, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED));
    EXPECT_EQ(menu.GetMenuString(ID_TIME_COPY, MF_BYCOMMAND), QStringLiteral("Copy To Clipboard\tCtrl + C"));
    EXPECT_FALSE(menu.FindItem(ID_TIME_COPY, MF_BYCOMMAND)->icon.isNull());
    Recorder::pump();
    // The chosen positioning command reaches the frame's parent, sent with lParam 0.
    ASSERT_EQ(f.parent.count(WM_COMMAND, ID_SLIDER_KFRAME_POSITIONING), 1);
    // Enter notifies and goes on to the edit.
    Msg enter{f.edit.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    // False means that the message was not consumed and goes on to the edit.
    EXPECT_FALSE(MessageLoop::PreTranslate(enter));
    Recorder::pump();
    // The count covers the whole test, so the context menu and the chosen command have posted no
    // time change.
    EXPECT_EQ(f.posted(), 1);
}
