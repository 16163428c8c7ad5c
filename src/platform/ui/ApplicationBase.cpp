#include "platform/ui/ApplicationBase.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowHandle.h"

#include <QApplication>
#include <QWidget>

namespace platform::ui {

namespace {
ApplicationBase *g_instance = nullptr;
} // namespace

ApplicationBase::ApplicationBase()
{
    g_instance = this;
    m_token = MessageLoop::AddPreTranslator([this](Msg &msg) { return PreTranslateMessage(msg); });
    MessageLoop::SetLastChanceTranslator([this](Msg &msg) { return TranslateOwnedWindowKey(msg); });
    SetApplicationCommandTarget(this);
}

ApplicationBase::~ApplicationBase()
{
    MessageLoop::RemovePreTranslator(m_token);
    MessageLoop::SetLastChanceTranslator({});
    if (ApplicationCommandTarget() == this)
        SetApplicationCommandTarget(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

bool ApplicationBase::PreTranslateMessage(Msg &)
{
    return false;
}

bool ApplicationBase::TranslateOwnedWindowKey(Msg &msg)
{
    if (!m_mainWindow || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN))
        return false;
    const QWidget *main = m_mainWindow->GetWidget();
    const QWidget *target = msg.hwnd.widget();
    if (!main || !target || target->window() == main || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    // Only the keys of commands (with Ctrl or Alt, or a function key), never into a field that takes
    // text: plain keys are the tool window's own (a list's arrows, Home, End, Space and type-ahead).
    const auto vk = static_cast<UINT>(msg.wParam);
    const bool commandKey =
        msg.message == WM_SYSKEYDOWN || GetKeyState(VK_CONTROL) < 0 || (vk >= VK_F1 && vk <= VK_F24);
    const QWidget *focus = QApplication::focusWidget();
    if (!commandKey || (focus && focus->testAttribute(Qt::WA_InputMethodEnabled)))
        return false;
    // Up the owners: a tool window's parent is a widget of the main window, or of a window it owns.
    for (const QWidget *owner = target->window()->parentWidget(); owner; owner = owner->window()->parentWidget()) {
        if (owner->window() == main)
            return m_mainWindow->TranslateOwnedWindowKey(msg);
    }
    return false;
}

ApplicationBase *ApplicationBase::Instance()
{
    return g_instance;
}

} // namespace platform::ui
