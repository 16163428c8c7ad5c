/*
 * Gives a line edit its own colours, clipboard commands, a context menu and focus messages to a
 * chosen window. WM_CONTEXTMENU opens the first popup of m_menu, and commands are carried out from
 * WM_COMMAND, by PreTranslateMessage in the base and by WindowProc in CSkinEditMenu. CSkinEditMenu
 * builds its own menu and renews the greyed entries before it opens. The base's Copy and Paste
 * work on the whole text, while the menu's commands take the selection into account.
 */
#include "controls/CSkinEditBase.h"

#include "controls/EditText.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menu.h"

namespace controls {

using platform::ui::Menu;
using platform::ui::Window;

CSkinEditBase::CSkinEditBase(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAcceptDrops(false);
    applyColors();
    Attach(this);
}

CSkinEditBase::~CSkinEditBase() = default;

bool CSkinEditBase::SetFont(const LOGFONTW *font)
{
    if (!font)
        return false;
    setFont(platform::ui::FontFromLogFont(*font));
    return true;
}

void CSkinEditBase::SetBkColor(COLORREF color)
{
    m_bkColor = color;
    applyColors();
}

void CSkinEditBase::SetTextColor(COLORREF color)
{
    m_textColor = color;
    applyColors();
}

void CSkinEditBase::applyColors()
{
    QPalette p = palette();
    // Set for all three groups, so a disabled or inactive edit keeps these colours instead of the
    // palette's own for that state.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, platform::ui::ColorFromRef(m_bkColor));
        p.setColor(group, QPalette::Window, platform::ui::ColorFromRef(m_bkColor));
        p.setColor(group, QPalette::Text, platform::ui::ColorFromRef(m_textColor));
    }
    setPalette(p);
    update();
}

// A null target switches the messages off. The pointer is only borrowed, so the target has to
// outlive the edit or be cleared here.
void CSkinEditBase::SetFocusNotify(Window *target, int value)
{
    m_focusTarget = target;
    m_focusValue = value;
}

void CSkinEditBase::Copy()
{
    platform::ui::SetClipboardText(text());
}

void CSkinEditBase::Paste()
{
    const QString clip = platform::ui::GetClipboardText();
    if (clip != text())
        setText(clip);
}

bool CSkinEditBase::PreTranslateMessage(platform::ui::Msg &msg)
{
    // A high word of 0 marks a menu command. Returning false afterwards lets the message go on to
    // its normal handling as well.
    if (msg.hwnd == GetSafeHwnd() && msg.message == WM_COMMAND && HIWORD(msg.wParam) == 0) {
        if (LOWORD(msg.wParam) == ID_EDIT_COPY_TO_CLIPBOARD)
            Copy();
        else if (LOWORD(msg.wParam) == ID_EDIT_PASTE_FROM_CLIPBOARD)
            Paste();
    }
    return false;
}

LRESULT CSkinEditBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CONTEXTMENU:
        if (m_menu) {
            // The outer menu is only a holder; its first popup is what appears. The macros keep
            // the sign, which matters on screens left of or above the main one.
            if (Menu *popup = m_menu->GetSubMenu(0))
                platform::ui::TrackPopupMenu(*popup, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                                             GetSafeHwnd(), false);
        }
        return 0;
    case WM_KILLFOCUS:
        // Sent before the default handling, whereas the gain below is sent after it, when the edit
        // has already processed the focus.
        if (m_focusTarget)
            m_focusTarget->SendMessage(WM_EDIT_FOCUS_LOST, 0, m_focusValue);
        return DefWindowProc(message, wParam, lParam);
    case WM_SETFOCUS: {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        if (m_focusTarget)
            m_focusTarget->SendMessage(WM_EDIT_FOCUS_GAINED, 0, m_focusValue);
        return result;
    }
    case WM_ENABLE:
        repaint();
        return 0;
    case WM_COPY:
        Copy();
        return 0;
    case WM_PASTE:
        // This is the line edit's own paste, which inserts at the caret or over the selection;
        // Paste() would replace the whole text.
        paste();
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

CSkinEditMenu::CSkinEditMenu(QWidget *parent) : CSkinEditBase(parent)
{
    auto popup = std::make_shared<Menu>();
    popup->AppendMenu(MF_STRING, kCut, GetLocalizedString(QStringLiteral("spl_edit_menu_cut"), QStringLiteral("Cut")));
    popup->AppendMenu(MF_STRING, kCopy, GetLocalizedString(QStringLiteral("spl_edit_menu_copy"), QStringLiteral("Copy")));
    popup->AppendMenu(MF_STRING, kPaste,
                      GetLocalizedString(QStringLiteral("spl_edit_menu_paste"), QStringLiteral("Paste")));
    popup->AppendMenu(MF_STRING, kSelectAll,
                      GetLocalizedString(QStringLiteral("spl_edit_menu_selectall"), QStringLiteral("Select All")));
    // The outer menu is needed because WM_CONTEXTMENU shows submenu 0.
    auto menu = std::make_shared<Menu>();
    menu->AppendPopup(QStringLiteral("Edit"), popup);
    SetContextMenu(menu);
}

CSkinEditMenu::~CSkinEditMenu() = default;

void CSkinEditMenu::UpdateMenuStates()
{
    Menu *menu = GetContextMenu();
    if (!menu)
        return;
    const bool empty = text().isEmpty();
    const bool noSelection = empty || !hasSelectedText();
    // Run before each opening, since the selection, the text and the clipboard can all have
    // changed since the last one.
    const auto grey = [&](UINT id, bool off) { menu->EnableMenuItem(id, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED)); };
    grey(kCut, noSelection);
    grey(kCopy, noSelection);
    grey(kPaste, platform::ui::GetClipboardText().isEmpty());
    grey(kSelectAll, empty);
}

void CSkinEditMenu::runCommand(UINT command)
{
    switch (command) {
    case kCut:
        // The copy has to come first, as del() removes the selected text.
        runCommand(kCopy);
        del();
        break;
    case kCopy:
        platform::ui::SetClipboardText(hasSelectedText() ? selectedText() : text());
        break;
    case kPaste: {
        const QString clip = platform::ui::GetClipboardText();
        QString result = clip;
        // With cd selected in abcdef and XY on the clipboard the result is abXYef; with nothing
        // selected XY replaces the whole text.
        if (hasSelectedText()) {
            const EditSelection sel = GetEditSel(*this);
            result = text();
            result.remove(sel.start, sel.end - sel.start);
            result.insert(sel.start, clip);
        }
        if (result != text())
            setText(result);
        break;
    }
    case kSelectAll:
        selectAll();
        break;
    default:
        break;
    }
}

LRESULT CSkinEditMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONTEXTMENU) {
        UpdateMenuStates();
        return CSkinEditBase::WindowProc(message, wParam, lParam);
    }
    // lParam and the high word are 0 for a menu command, which tells it from a control's
    // notification. The range test needs the menu's ids to lie between kCut and kSelectAll.
    if (message == WM_COMMAND && lParam == 0 && HIWORD(wParam) == 0 && LOWORD(wParam) >= kCut &&
        LOWORD(wParam) <= kSelectAll) {
        runCommand(LOWORD(wParam));
        return 0;
    }
    return CSkinEditBase::WindowProc(message, wParam, lParam);
}

} // namespace controls
