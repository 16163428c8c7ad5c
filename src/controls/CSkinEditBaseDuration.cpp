/*
 * Turns a 64-bit duration into an editable hh:mm:ss text and back, and limits a second kind of
 * edit to decimal numbers. In the duration edit, an accepted digit or deletion changes a copy of
 * the text, which is parsed and passed through a forced SetValue that rebuilds both text and mask.
 * The mask mirrors the text position by position, so the key handling asks it where fields and
 * separators lie. Times count 10,000 units to the millisecond.
 */
#include "controls/CSkinEditBaseDuration.h"

#include "controls/EditText.h"
#include "controls/TimeFieldText.h"
#include "platform/base/Time.h"
#include "platform/ui/Keyboard.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace controls {

using namespace platform::ui; // key codes

namespace {

using platform::kUnitsPerSecond;

// Pads to at least two digits and never cuts, so 7 gives "07" and 125 gives "125".
QString two(std::int64_t v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// The character Ctrl+A types.
constexpr char16_t kSelectAllChar = 1;

bool isSeparator(QChar c)
{
    return c == QLatin1Char(':') || c == QLatin1Char('.') || c == QLatin1Char(';') || c == QLatin1Char(',');
}

} // namespace

// Whole milliseconds are taken first, then any remainder rounds the seconds up: 15,000 units are 1
// ms and show as 00:00:01, while 9,999 units are 0 ms and show as 00:00:00. Negative times,
// including the -1 of a failed parse, show as zero.
QString FormatDuration(std::int64_t time)
{
    const std::int64_t ms = std::max<std::int64_t>(time / 10'000, 0);
    const std::int64_t seconds = ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds % 3600 / 60) + QLatin1Char(':') + two(seconds % 60);
}

// Minutes and seconds are not capped at 59 here, they simply add up: 00:75:00 gives 4500 seconds,
// which FormatDuration writes as 01:15:00.
std::int64_t ParseDuration(const QString &text)
{
    const int n = TimeFieldHourDigits(text);
    if (text.size() != n + 6)
        return -1;
    std::int64_t h = 0, m = 0, s = 0, total = 0;
    if (!ReadDecimalField(text, 0, n, &h) || !ReadDecimalField(text, n + 1, n + 3, &m) ||
        !ReadDecimalField(text, n + 4, n + 6, &s))
        return -1;
    // The hour field has no length limit, so the arithmetic that involves it is checked for
    // overflow; m * 60 + s comes from two-digit fields and cannot overflow.
    if (__builtin_mul_overflow(h, 3600, &total) || __builtin_add_overflow(total, m * 60 + s, &total) ||
        __builtin_mul_overflow(total, kUnitsPerSecond, &total))
        return -1;
    return total;
}

double LeadingNumber(const QString &text)
{
    // Static, so the pattern is compiled once. Trailing text is ignored: "12.5 MB" gives 12.5, and
    // "3e" gives 3 because an exponent needs a digit.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

CSkinEditBaseDuration::CSkinEditBaseDuration(QWidget *parent) : CSkinEditBase(parent)
{
    // Forced, because m_value is already 0 and an unforced call would return before writing the
    // text.
    SetValue(0, true);
}

void CSkinEditBaseDuration::SetValue(std::int64_t value, bool force)
{
    if (value == m_value && !force)
        return;
    m_value = value;
    const QString text = FormatDuration(value);
    // The mask must stay as long as the text: 100 hours need hhh:mm:ss.
    m_mask = QString(TimeFieldHourDigits(text), QLatin1Char('h')) + QStringLiteral(":mm:ss");
    SetEditTextKeepSelection(*this, text);
}

void CSkinEditBaseDuration::takeText(const QString &text)
{
    // Forced, so the text is rewritten in normal form even when the value is unchanged. Text that
    // does not parse stores -1 and shows as 00:00:00.
    SetValue(ParseDuration(text), true);
}

void CSkinEditBaseDuration::step(int direction)
{
    const int caret = GetEditSel(*this).end;
    const QChar letter = FieldLetterAt(m_mask, caret);
    std::int64_t unit = 0;
    if (letter == QLatin1Char('h'))
        unit = 3600 * kUnitsPerSecond;
    else if (letter == QLatin1Char('m'))
        unit = 60 * kUnitsPerSecond;
    else if (letter == QLatin1Char('s'))
        unit = kUnitsPerSecond;
    // A stored -1 counts as 0, and the result stops at 0: 30 seconds stepped down by a minute
    // gives 0, not a negative time.
    const std::int64_t value = std::max<std::int64_t>(std::max<std::int64_t>(m_value, 0) + direction * unit, 0);
    SetValue(value, true);
    if (!letter.isNull()) {
        // Looked up in the new mask, since a step from 99 to 100 hours moves the later fields
        // right by one.
        const EditSelection run = FieldRun(m_mask, static_cast<int>(m_mask.indexOf(letter)));
        SetEditSel(*this, run.start, run.end);
    }
}

LRESULT CSkinEditBaseDuration::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR: {
        const QChar c(static_cast<char16_t>(wParam));
        const EditSelection sel = GetEditSel(*this);
        if (c == QChar(8)) {
            SetEditSel(*this, sel.end, sel.end);
            return 0;
        }
        if (c == QChar(kSelectAllChar)) {
            selectAll();
            return 0;
        }
        if (!c.isDigit() || c.unicode() > 127)
            return 0;
        // A selection is zeroed first; the text is then read again because takeText has rewritten
        // it.
        if (sel.start != sel.end)
            takeText(ZeroDigits(text(), sel.start, sel.end));
        QString t = text();
        // Each digit is parsed at once and may carry: 9 typed over the tens of 00:00:05 makes 95
        // seconds and shows 00:01:35.
        if (sel.start < m_mask.size() && sel.start < t.size() && IsFieldLetter(m_mask.at(sel.start))) {
            t[sel.start] = c;
            takeText(t);
        }
        int next = sel.start + 1;
        // Skips separators: after index 1 of hh:mm:ss the caret goes to 3, and after the last
        // digit it stops at 8.
        while (next < m_mask.size() && !IsFieldLetter(m_mask.at(next)))
            ++next;
        next = std::min(next, static_cast<int>(m_mask.size()));
        SetEditSel(*this, next, next);
        return 0;
    }
    case WM_KEYDOWN: {
        const EditSelection sel = GetEditSel(*this);
        switch (wParam) {
        case VK_BACK:
            if (sel.start != sel.end)
                takeText(ZeroDigits(text(), sel.start, sel.end));
            else if (sel.start > 0 && !isSeparator(text().at(sel.start - 1)))
                takeText(ZeroDigits(text(), sel.start - 1, sel.start));
            SetEditSel(*this, sel.start, sel.start);
            return 0;
        case VK_DELETE:
            if (sel.start != sel.end)
                takeText(ZeroDigits(text(), sel.start, sel.end));
            else
                takeText(ZeroDigits(text(), sel.start, sel.start + 1));
            if (sel.start + 1 <= m_mask.size())
                SetEditSel(*this, sel.start + 1, sel.start + 1);
            return 0;
        case VK_UP:
        case VK_DOWN:
            step(wParam == VK_UP ? 1 : -1);
            return 0;
        case VK_INSERT:
            return 0;
        default:
            return CSkinEditBase::WindowProc(message, wParam, lParam);
        }
    }
    case WM_MOUSEWHEEL: {
        // HIWORD is unsigned; the cast restores the sign, so 0xFF88 reads as -120. One message is
        // one step, whatever its size.
        const auto delta = static_cast<std::int16_t>(HIWORD(wParam));
        if (delta != 0)
            step(delta > 0 ? 1 : -1);
        return 1;
    }
    default:
        return CSkinEditBase::WindowProc(message, wParam, lParam);
    }
}

CSkinEditBaseDecimalNumber::CSkinEditBaseDecimalNumber(QWidget *parent) : CSkinEditBase(parent)
{
    // Pasted text as well as typed: digits with at most one point.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), this));
}

// Filters typed characters only. A second point passes this test and is left to the validator.
LRESULT CSkinEditBaseDecimalNumber::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR) {
        const QChar c(static_cast<char16_t>(wParam));
        if (c == QChar(kSelectAllChar)) {
            selectAll();
            return 0;
        }
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QChar(8))
            return 0;
    }
    return CSkinEditBase::WindowProc(message, wParam, lParam);
}

} // namespace controls
