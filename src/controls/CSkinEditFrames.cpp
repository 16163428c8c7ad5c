/*
 * Keeps a time value and its text in step while the user overtypes, steps or pastes. Typed digits
 * change only the text and set m_typed; takeTypedText later parses them into m_value, so GetTime
 * returns the older value until then. Values set by code, steps and recognised pastes go through
 * showText, which rebuilds the mask and clears the flag. The parent is told of a possible change
 * by a message that carries only the control id, and has to fetch the time itself.
 */
#include "controls/CSkinEditFrames.h"

#include "controls/EditText.h"
#include "controls/MenuIcons.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"

#include <QFontMetrics>
#include <QMargins>

namespace controls {

using platform::ui::Window;
using namespace platform::ui; // key codes

CSkinEditFrames::CSkinEditFrames(QWidget *parent) : TimeCodeEdit(parent, TimeFieldMask(kTimeMilliseconds), true)
{
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    showValue(m_value);
}

CSkinEditFrames::~CSkinEditFrames() = default;

void CSkinEditFrames::SetTimeMode(int mode)
{
    if (mode != kTimeMilliseconds && mode != kTimeFrames)
        return;
    // Pending digits must be read before m_timeMode changes, since takeText parses them in the
    // current mode.
    takeTypedText();
    m_timeMode = mode;
    showValue(m_value);
}

void CSkinEditFrames::SetTime(std::int64_t time, bool force)
{
    // An unforced call with the stored value returns early and leaves pending digits alone;
    // otherwise they are discarded by showText.
    if (!force && time == m_value)
        return;
    m_value = time;
    showValue(time);
}

// For an edit in kTimeFrames mode: the text is built in frame form whatever the mode, while
// showText takes the mask from m_timeMode. The frame number is only shown, not stored.
void CSkinEditFrames::SetTimeWithFrame(std::int64_t time, int frame)
{
    m_value = time;
    // The clock of the second the frame is counted in.
    QString text = FormatFieldTime(time, kTimeFrames, m_converter, m_frameNumbers);
    // The last two characters are the frame field, replaced by the given number: 7 becomes "07"
    // and a negative frame "00".
    text.chop(2);
    showText(text + QStringLiteral("%1").arg(std::max(frame, 0), 2, 10, QLatin1Char('0')));
}

QString CSkinEditFrames::FormatTime(std::int64_t time, int mode) const
{
    if (mode == 3)
        mode = m_timeMode;
    return FormatFieldTime(time, mode, m_converter, m_frameNumbers);
}

void CSkinEditFrames::showValue(std::int64_t time)
{
    showText(FormatFieldTime(time, m_timeMode, m_converter, m_frameNumbers));
}

void CSkinEditFrames::showText(const QString &text)
{
    m_typed = false;
    // The mask is rebuilt with the text's own hour digit count, so that both have their fields at
    // the same positions.
    m_mask = TimeFieldMask(m_timeMode, TimeFieldHourDigits(text));
    SetEditTextKeepSelection(*this, text);
}

void CSkinEditFrames::takeText(const QString &text)
{
    m_value = ParseFieldTime(text, m_timeMode, m_converter);
    showValue(m_value);
}

// Avoids showText on purpose: that would clear the flag. The mask stays valid because digits are
// replaced in place.
void CSkinEditFrames::overtypeText(const QString &text)
{
    SetEditTextKeepSelection(*this, text);
    m_typed = true;
}

void CSkinEditFrames::takeTypedText()
{
    // Without pending digits the text is not parsed, because reading it back could lose whatever
    // part of m_value it does not show.
    if (m_typed)
        takeText(text());
}

// The digits are read before the message goes out, so that the parent finds the new time. It is
// posted even if the value stayed the same.
void CSkinEditFrames::notifyEnter()
{
    takeTypedText();
    postChanged();
}

void CSkinEditFrames::postChanged()
{
    if (Window *parent = GetParent())
        parent->PostMessage(WM_TIME_FIELD_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CSkinEditFrames::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    QLineEdit::setReadOnly(readOnly);
    if (m_menu) {
        const UINT grey = MF_BYCOMMAND | (readOnly ? MF_GRAYED : MF_ENABLED);
        m_menu->EnableMenuItem(ID_TIME_COPY, grey);
        m_menu->EnableMenuItem(ID_TIME_PASTE, grey);
    }
    applyColors();
}

void CSkinEditFrames::SetTextColors(COLORREF editable, COLORREF readOnly)
{
    m_textColor = editable;
    m_readOnlyTextColor = readOnly;
    applyColors();
}

void CSkinEditFrames::SetBkColors(COLORREF editable, COLORREF readOnly)
{
    m_bkColor = editable;
    m_readOnlyBkColor = readOnly;
    // Until the first call the palette's own background is kept.
    m_bkSet = true;
    applyColors();
}

void CSkinEditFrames::applyColors()
{
    QPalette p = palette();
    const COLORREF text = m_readOnly ? m_readOnlyTextColor : m_textColor;
    p.setColor(QPalette::Text, platform::ui::ColorFromRef(text));
    // Has to follow the line above, because setColor without a group sets the disabled colour too.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128)); // a disabled field reads as such
    if (m_bkSet) {
        const QColor bk = platform::ui::ColorFromRef(m_readOnly ? m_readOnlyBkColor : m_bkColor);
        p.setColor(QPalette::Base, bk);
        p.setColor(QPalette::Disabled, QPalette::Base, bk);
    }
    setPalette(p);
}

void CSkinEditFrames::SetTooltipText(const QString &text)
{
    setToolTip(text);
}

int CSkinEditFrames::TextWidth() const
{
    const QMargins margins = textMargins();
    return fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2 * 2 + 1;
}

void CSkinEditFrames::StepField(int direction, bool select)
{
    if (direction != 1 && direction != -1)
        return;
    // Comes first, so that the step starts from the digits the user sees and the selection is read
    // against the rebuilt mask.
    takeTypedText();
    const EditSelection sel = GetEditSel(*this);
    const QChar letter = FieldLetterAt(m_mask, sel.end);
    if (letter.isNull())
        return;
    // An unset time of -1 is stepped as if it were 0.
    const std::int64_t stepped = StepFieldTime(std::max<std::int64_t>(m_value, 0), letter, direction, m_timeMode,
                                               m_converter);
    m_value = stepped;
    showValue(stepped);
    if (select) {
        // The whole stepped field, found again in the mask of the new text (the hour field may
        // have grown).
        const EditSelection run = FieldRun(m_mask, static_cast<int>(m_mask.indexOf(letter)));
        SetEditSel(*this, run.start, run.end);
    }
}

// The step buttons call this directly. The message is sent, not posted, so the parent has handled
// it before the call returns; stepByKey posts it instead.
void CSkinEditFrames::OnArrowPushed(int direction)
{
    StepField(direction, true);
    if (Window *parent = GetParent())
        parent->SendMessage(WM_TIME_FIELD_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CSkinEditFrames::PasteFromClipboard()
{
    const std::optional<QString> pasted = clipboardTimeText(true);
    if (!pasted)
        return;
    // The pasted text is parsed in the form it is written in and then shown in the edit's own
    // mode. A form that is not recognised keeps the value, yet the parent is still notified; an
    // empty result above ends without a message.
    const int mode = PastedTimeMode(*pasted, m_converter);
    if (mode != kTimeNone) {
        m_value = ParseFieldTime(*pasted, mode, m_converter);
        showValue(m_value);
    }
    postChanged();
}

void CSkinEditFrames::onChar(QChar c)
{
    if (c == QChar(8) || c == QChar(38)) {
        const EditSelection sel = GetEditSel(*this);
        SetEditSel(*this, sel.start, sel.start);
        return;
    }
    if (!c.isDigit() || c.unicode() > 127)
        return;
    const EditSelection sel = GetEditSel(*this);
    // Selected digits are zeroed through overtypeText, not takeText, so nothing is parsed or
    // carried before the new digit is in place.
    if (sel.start != sel.end)
        overtypeText(ZeroDigits(text(), sel.start, sel.end));
    typeAt(sel.start, c);
}

void CSkinEditFrames::stepByKey(int direction)
{
    StepField(direction, true);
    postChanged();
}

// Two levels up: the direct parent is the frame around the edit, and its parent is the window that
// holds the time field.
platform::ui::Window *CSkinEditFrames::positioningTarget()
{
    Window *frame = GetParent();
    return frame ? frame->GetParent() : nullptr;
}

LRESULT CSkinEditFrames::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEWHEEL: {
        const auto delta = static_cast<std::int16_t>(HIWORD(wParam));
        if (delta != 0)
            stepByKey(delta > 0 ? 1 : -1);
        return 1;
    }
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return 0; // no selection paste
    case WM_PASTE:
        PasteFromClipboard();
        return 0;
    case WM_SETFOCUS:
        // A read-only field hands the focus on and returns before the default handling.
        if (m_readOnly) {
            if (QWidget *parent = parentWidget())
                parent->setFocus(Qt::OtherFocusReason);
            else
                clearFocus();
            return 0;
        }
        postChanged();
        // Remembered for WM_KILLFOCUS, which compares against it. Steps do not update it, so a
        // field stepped from 10 to 11 notifies at the step and again on leaving.
        m_focusValue = m_value;
        return DefWindowProc(message, wParam, lParam);
    case WM_KILLFOCUS:
        // Must precede the comparison, or digits typed without Enter would go unnoticed.
        takeTypedText();
        if (m_value != m_focusValue)
            postChanged();
        return DefWindowProc(message, wParam, lParam);
    default:
        return TimeCodeEdit::WindowProc(message, wParam, lParam);
    }
}

} // namespace controls
