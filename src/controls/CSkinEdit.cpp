/*
 * Turns steps, pastes and typed characters into time parts and brings them together in commit,
 * which formats the time, rebuilds m_mask, sets the text and posts messages to the parent. The
 * mask has one letter or separator per character of the text, so StepField looks up the field at
 * the caret in it, and commit has to renew it along with the text. Without the time-code mode the
 * wheel and WM_PASTE fall back to ordinary edit behaviour.
 */
#include "controls/CSkinEdit.h"

#include "controls/CSkinEditFrames.h"
#include "controls/EditText.h"
#include "controls/MenuIcons.h"
#include "controls/TimeEditMenu.h"
#include "core/RegisteredMessages.h"
#include "core/TimeCodeText.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"

namespace controls {

using platform::ui::Window;
using namespace platform::ui; // key codes

namespace {

constexpr std::int64_t kEditUnitsPerMs = 10'000;
constexpr LPARAM kStepUp = 139;
constexpr LPARAM kStepDown = 134;

// One h per hour digit: three digits give hhh:mm:ss;dd, so positions in mask and text keep
// matching when the hours grow.
QString maskFor(const QString &text)
{
    return QString(TimeFieldHourDigits(text), QLatin1Char('h')) + QStringLiteral(":mm:ss;dd");
}

} // namespace

TimeParts SplitTime(std::int64_t time)
{
    // Negative times become 0, and anything below a millisecond is dropped. 37'234'500'000 gives
    // 3'723'450 ms, hence 1 hour, 2 minutes (3723 % 3600 / 60), 3 seconds and 450 ms.
    const std::int64_t ms = std::max<std::int64_t>(time / kEditUnitsPerMs, 0);
    TimeParts p;
    p.hours = ms / 3'600'000;
    p.minutes = static_cast<int>(ms / 1000 % 3600 / 60);
    p.seconds = static_cast<int>(ms / 1000 % 60);
    p.milliseconds = static_cast<int>(ms % 1000);
    return p;
}

std::int64_t JoinTime(const TimeParts &p)
{
    return ((p.hours * 3600 + p.minutes * 60 + p.seconds) * 1000 + p.milliseconds) * kEditUnitsPerMs;
}

CSkinEdit::CSkinEdit(QWidget *parent) : TimeCodeEdit(parent, QStringLiteral("hh:mm:ss;dd"), false)
{
    // The light blue text on the dark field colour: on a light background it could not be read.
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor(163, 190, 232));
    p.setColor(QPalette::Base, QColor(26, 26, 26));
    setPalette(p);
}

CSkinEdit::~CSkinEdit() = default;

void CSkinEdit::SetFontHeight(int height)
{
    QFont f = font();
    if (height < 0)
        f.setPixelSize(-height);
    else if (height > 0)
        f.setPixelSize(height);
    setFont(f);
}

void CSkinEdit::SetContextMenu(int menuId)
{
    RegisterControlMenus();
    m_menu = platform::ui::MenuResources::LoadMenu(menuId);
}

void CSkinEdit::postChanged(LPARAM lParam)
{
    if (Window *parent = GetParent())
        parent->PostMessage(WM_TIME_FIELD_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), lParam);
}

void CSkinEdit::commit(const TimeParts &parts)
{
    const QString text = FormatTimeCode(JoinTime(parts));
    // The mask is renewed before the text so that both agree on the hour digits. The messages
    // below are posted, not sent, so the parent handles them with the new text already in place.
    m_mask = maskFor(text);
    SetEditTextKeepSelection(*this, text);
    if (Window *parent = GetParent()) {
        parent->PostMessage(WM_TIME_EDIT, 1, 0);
        parent->PostMessage(WM_TIME_EDIT_COMMITTED, 0, 0);
    }
    postChanged(0);
}

void CSkinEdit::CommitText(const QString &text)
{
    commit(SplitTime(ParseTimeCode(text)));
}

bool CSkinEdit::StepField(int direction, bool select)
{
    if (direction != 1 && direction != -1)
        return false;
    const QChar letter = FieldLetterAt(m_mask, GetEditSel(*this).end);
    if (letter.isNull())
        return false;
    const TimeParts before = SplitTime(ParseTimeCode(text()));
    TimeParts p = before;
    std::int64_t ms = p.milliseconds, s = p.seconds, m = p.minutes, h = p.hours;
    const bool allZero = h == 0 && m == 0 && s == 0 && ms == 0;
    if (allZero && direction < 0)
        return false;
    // Set when the stepped field and all larger ones are 0 on the way down, so there is nothing to
    // borrow from: 00:00:05 stepped down in the minutes becomes zero.
    bool clear = false;
    if (letter == QLatin1Char('h')) {
        clear = h == 0 && direction < 0;
        h += direction;
    } else if (letter == QLatin1Char('m')) {
        clear = m == 0 && h == 0 && direction < 0;
        m += direction;
    } else if (letter == QLatin1Char('s')) {
        clear = h == 0 && m == 0 && s == 0 && direction < 0;
        s += direction;
    } else {
        ms += 10 * direction;
    }
    if (clear) {
        h = m = s = ms = 0;
    } else {
        // Carries; hours never wrap.
        if (ms > 999) { ++s; ms = 0; }
        // A single step overflows a field by one unit at most, so one pass from small to large is
        // enough: 00:59:59;99 stepped up in the hundredths ends at 01:00:00;00, and stepping down
        // from there borrows back to the start.
        if (s > 59) { ++m; s = 0; }
        if (m > 59) { ++h; m = 0; }
        if (ms < 0) { --s; ms = 990; }
        if (s < 0) { --m; s = 59; }
        if (m < 0) { --h; m = 59; }
        if (h < 0)
            h = m = s = ms = 0;
    }
    p = TimeParts{h, static_cast<int>(m), static_cast<int>(s), static_cast<int>(ms)};
    if (JoinTime(p) == JoinTime(before))
        return false;
    commit(p);
    if (select) {
        // The run is looked up in the new mask, because commit may have added an hour digit and
        // moved the fields.
        const EditSelection run = FieldRun(m_mask, static_cast<int>(m_mask.indexOf(letter)));
        SetEditSel(*this, run.start, run.end);
    }
    return true;
}

void CSkinEdit::OnWheelStep(int delta)
{
    if (!m_timeCode || delta == 0)
        return;
    // Only the sign counts: deltas of 120 and 360 both act as one key press.
    onKeyDown(delta > 0 ? VK_UP : VK_DOWN);
}

void CSkinEdit::stepByKey(int direction)
{
    // The message below goes out even when StepField changed nothing, and follows the 0 from
    // commit when it did.
    StepField(direction, true);
    postChanged(direction > 0 ? kStepUp : kStepDown);
}

void CSkinEdit::onChar(QChar c)
{
    // Read before CommitText replaces the text. The selected digits are zeroed and committed
    // first; codes 8 (backspace) and 38 then only move the caret one left, stopping at 0.
    EditSelection sel = GetEditSel(*this);
    CommitText(ZeroDigits(text(), sel.start, sel.end));
    if (c == QChar(8) || c == QChar(38)) {
        const int to = std::max(sel.start - 1, 0);
        SetEditSel(*this, to, to);
        return;
    }
    typeAt(sel.start, c);
}

void CSkinEdit::pasteTime()
{
    const std::optional<QString> clip = clipboardTimeText(false);
    if (!clip)
        return;
    CommitText(*clip);
    setFocus(Qt::OtherFocusReason);
    postChanged(0);
}

platform::ui::Menu *CSkinEdit::ownerMenu()
{
    Window *parent = GetParent();
    return MenuOfWindow(parent ? parent->GetParent() : nullptr);
}

LRESULT CSkinEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEWHEEL:
        if (!m_timeCode)
            return DefWindowProc(message, wParam, lParam);
        // The signed cast keeps the direction: 0xFF88 becomes -120, a turn down.
        OnWheelStep(static_cast<std::int16_t>(HIWORD(wParam)));
        return 1;
    case WM_PASTE:
        // Without the time-code behaviour a paste is the edit's own.
        if (m_timeCode)
            pasteTime();
        else
            paste();
        return 0;
    default:
        return TimeCodeEdit::WindowProc(message, wParam, lParam);
    }
}

} // namespace controls
