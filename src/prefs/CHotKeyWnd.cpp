/*
 * Captures one key combination in a small box over the hotkey list. Open clears the pending key,
 * key presses update the pending combination and its text, and the first release after a real key
 * commits it. Commit stores the result, hides the box and notifies the page, which then reads the
 * key from here. Pending and committed values are separate, so an abandoned entry leaves the last
 * committed key as it was.
 */
#include "prefs/CHotKeyWnd.h"

#include "prefs/HotKeyTables.h"
#include "prefs/PrefsIds.h"

#include "core/InterfaceLanguage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Painting.h"

#include <QPainter>

using namespace platform::ui;

namespace {

// The left and right variants of Shift, Ctrl and Alt have consecutive codes, so one range covers
// the six of them.
bool IsModifierKey(UINT vk)
{
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || (vk >= VK_LSHIFT && vk <= VK_RMENU);
}

} // namespace

CHotKeyWnd::CHotKeyWnd(QWidget *parent) : QWidget(parent), m_keyState(&platform::ui::GetKeyState)
{
    Attach(this);
    setFocusPolicy(Qt::StrongFocus);
    setFont(FontFromLogFont(MakeLogFont(QStringLiteral("Arial"), -12)));
    hide();
}

void CHotKeyWnd::Open(const QRect &rect, const QString &text)
{
    m_pendingKey = 0;
    m_pendingModifiers = 0;
    m_text = text;
    setGeometry(rect);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    update();
}

// The values are stored before the message goes out, because the page reads them while handling
// it. The box is hidden first as well, since the page may open a message box or rebuild the list
// before SendMessage returns.
void CHotKeyWnd::Commit(std::uint16_t virtualKey, std::uint16_t modifiers)
{
    m_virtualKey = virtualKey;
    m_modifiers = modifiers;
    hide();
    // The page is the list's parent, past the scroll area's viewport when the list scrolls.
    QWidget *list = parentWidget();
    for (QWidget *w = list ? list->parentWidget() : nullptr; w; w = w->parentWidget()) {
        // The viewport and the scroll area lie between list and page, so the search climbs to the
        // nearest ancestor that is the widget of a Window. If there is none, the key stays stored
        // and nobody is told.
        if (Window *page = Window::FromWidget(w); page && page != this && page->GetWidget() == w) {
            page->SendMessage(WM_COMMAND, MAKEWPARAM(prefs::hotKeyPage::kActionListId, 0),
                              static_cast<LPARAM>(WindowHandle::of(list).value()));
            return;
        }
    }
}

void CHotKeyWnd::HandleKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto vk = static_cast<std::uint16_t>(wParam & 0xFFFF);
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const std::uint16_t modifiers = prefs::HotKeyModifiers(lParam, m_keyState);
    if (down) {
        if (IsModifierKey(vk)) {
            // Only modifiers held so far: their names, no key yet.
            m_pendingKey = 0;
            m_pendingModifiers = static_cast<std::uint16_t>(modifiers & ~prefs::kModExtended);
            // Alt is added from the key itself, so it is named even if the modifier state doesn't
            // report it yet.
            if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU)
                m_pendingModifiers |= prefs::kModAlt;
        } else {
            m_pendingKey = vk;
            m_pendingModifiers = modifiers;
        }
        const QString name = m_pendingKey ? prefs::FormatHotKeyName(m_pendingKey, m_pendingModifiers)
                                          : prefs::FormatHotKeyName(0, m_pendingModifiers);
        m_text = name.isEmpty() ? GetLocalizedString("spl_no", "No") : name;
        update();
        return;
    }
    // A release completes the key when one was typed.
    if (m_pendingKey != 0)
        Commit(m_pendingKey, m_pendingModifiers);
}

bool CHotKeyWnd::PreTranslateMessage(Msg &msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // While the box is visible it takes key messages before normal dispatch, so keys with a
        // dialog meaning, such as Tab or Escape, can be assigned too. Hidden, it lets them pass.
        if (isVisible()) {
            HandleKey(msg.message, msg.wParam, msg.lParam);
            return true; // every key message is the editor's
        }
        break;
    default:
        break;
    }
    return Window::PreTranslateMessage(msg);
}

LRESULT CHotKeyWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Serves messages sent straight to the box, such as the first keystroke that the list
        // hands over.
        HandleKey(message, wParam, lParam);
        return 0;
    default:
        return Window::WindowProc(message, wParam, lParam);
    }
}

void CHotKeyWnd::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(RGB(26, 26, 26)));
    painter.setPen(ColorFromRef(RGB(242, 242, 242)));
    painter.drawText(rect().adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
