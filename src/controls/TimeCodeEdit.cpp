/*
 * Handles the keys, characters, clipboard messages and context menu of a time field whose digits
 * are replaced in place. WindowProc sees the messages first and leaves the rest to the plain edit,
 * while PreTranslateMessage picks out Enter and the menu commands. Characters go to the derived
 * edit's onChar, which has typeAt for the actual replacement; Backspace and Delete go through
 * overtypeText. The mask decides which positions accept a digit and where the caret moves next.
 */
#include "controls/TimeCodeEdit.h"

#include "controls/EditText.h"
#include "controls/MenuIcons.h"
#include "controls/TimeEditMenu.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"

namespace controls {

using platform::ui::Window;
using namespace platform::ui; // key codes

namespace {

bool isTimeCharacter(QChar c)
{
    return c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(':') ||
           c == QLatin1Char(';');
}

} // namespace

TimeCodeEdit::TimeCodeEdit(QWidget *parent, const QString &mask, bool menuTimeModes)
    : QLineEdit(parent), m_mask(mask), m_menuTimeModes(menuTimeModes)
{
    setAcceptDrops(false);
    RegisterControlMenus();
    m_menu = platform::ui::MenuResources::LoadMenu(IDR_TIME_EDIT_MENU);
    Attach(this);
}

TimeCodeEdit::~TimeCodeEdit() = default;

bool TimeCodeEdit::SetFont(const LOGFONTW *font)
{
    if (!font)
        return false;
    setFont(platform::ui::FontFromLogFont(*font));
    return true;
}

void TimeCodeEdit::typeAt(int pos, QChar c)
{
    // QChar::isDigit also accepts digits of other scripts, hence the extra ASCII test. The text
    // and mask may differ in length, so pos is checked against both.
    if (c.isDigit() && c.unicode() < 128) {
        QString t = text();
        if (pos < t.size() && pos < m_mask.size() && IsFieldLetter(m_mask.at(pos))) {
            t[pos] = c;
            overtypeText(t);
        }
    }
    // The caret advances even when nothing was replaced, so a rejected character still moves to
    // the next field position.
    const int next = NextFieldPosition(m_mask, pos);
    SetEditSel(*this, next, next);
}

std::optional<QString> TimeCodeEdit::clipboardTimeText(bool trimmed)
{
    if (!platform::ui::IsClipboardTextAvailable())
        return std::nullopt;
    QString clip = platform::ui::GetClipboardText();
    if (trimmed)
        clip = clip.trimmed();
    // One foreign character, a blank inside the text included, rejects the whole clipboard. An
    // empty text passes, so callers must still parse the result.
    for (const QChar c : std::as_const(clip))
        if (!isTimeCharacter(c))
            return std::nullopt;
    return clip;
}

void TimeCodeEdit::copyText()
{
    platform::ui::SetClipboardText(text());
}

bool TimeCodeEdit::onKeyDown(UINT vk)
{
    if (m_ctrlHeld && (vk == 'C' || vk == 'V' || vk == 'X')) {
        // Posted rather than sent, so the key press is finished before the clipboard message is
        // handled.
        PostMessage(vk == 'C' ? WM_COPY : vk == 'V' ? WM_PASTE : WM_CUT);
        return true;
    }
    const EditSelection sel = GetEditSel(*this);
    switch (vk) {
    case VK_UP:
    case VK_DOWN:
        stepByKey(vk == VK_UP ? 1 : -1);
        return true;
    case VK_BACK:
        // With the caret at 4 and no selection the bounds are 3 and 4, the digit before the caret;
        // Delete passes 4 and 5, the one after it.
        overtypeText(ZeroDigits(text(), sel.start - 1, sel.end));
        SetEditSel(*this, sel.start, sel.start);
        return true;
    case VK_DELETE:
        overtypeText(ZeroDigits(text(), sel.start, sel.end + 1));
        // Delete moves the caret on past the zeroed position, so repeated presses work forwards;
        // at the end of the mask it stays put.
        if (sel.start + 1 <= m_mask.size())
            SetEditSel(*this, sel.start + 1, sel.start + 1);
        else
            SetEditSel(*this, sel.start, sel.start);
        return true;
    case VK_INSERT:
        // Reported as handled, so the plain edit never sees Insert while overtyping.
        return true;
    case VK_CONTROL:
        m_ctrlHeld = true;
        return false;
    default:
        return false;
    }
}

void TimeCodeEdit::onContextMenu(QPoint screen)
{
    if (!m_menu)
        return;
    // Done at each opening, because the owner's check and grey states may have changed since the
    // last one.
    if (platform::ui::Menu *owner = ownerMenu()) {
        LocalizeTimeEditMenu(*m_menu);
        CopyOwnerMenuStates(*m_menu, *owner, m_menuTimeModes);
    }
    if (platform::ui::Menu *popup = m_menu->GetSubMenu(0))
        platform::ui::TrackPopupMenu(*popup, screen, GetSafeHwnd(), false);
}

bool TimeCodeEdit::PreTranslateMessage(platform::ui::Msg &msg)
{
    if (msg.hwnd != GetSafeHwnd())
        return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        notifyEnter();
        // False lets Enter continue to its normal handling after the derived edit has been told.
        return false;
    }
    if (msg.message == WM_COMMAND && HIWORD(msg.wParam) == 0) {
        switch (LOWORD(msg.wParam)) {
        case ID_TIME_COPY:
            copyText();
            return false;
        case ID_TIME_PASTE:
            pasteCommand();
            return false;
        case ID_SLIDER_KFRAME_POSITIONING:
        case ID_MARKERS_KFRAME_POSITIONING:
            if (Window *target = positioningTarget())
                target->SendMessage(WM_COMMAND, msg.wParam, 0);
            // The command counts as handled even without a target window, so it is not dispatched
            // further.
            return true;
        default:
            break;
        }
    }
    return false;
}

LRESULT TimeCodeEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR:
        if (!isOvertype())
            return DefWindowProc(message, wParam, lParam);
        onChar(QChar(static_cast<char16_t>(wParam)));
        return 0;
    case WM_KEYDOWN:
        if (isOvertype() && onKeyDown(static_cast<UINT>(wParam)))
            return 0;
        return DefWindowProc(message, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_CONTROL)
            m_ctrlHeld = false;
        return DefWindowProc(message, wParam, lParam);
    case WM_COPY:
    // Cut only copies: removing characters would break the match between text and mask.
    case WM_CUT:
        copyText();
        return 0;
    case WM_CONTEXTMENU:
        onContextMenu(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
