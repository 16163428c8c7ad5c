/*
 * Gives a frame window and a dialog a self-drawn menu bar and routes their messages through it.
 * While the bar-on flag is set, PreTranslateMessage and WindowProc offer each message to the bar
 * first, and the base class gets only what the bar declines. The frame creates its bar widget in
 * the constructor, the dialog in SetBarMenu.
 */
#include "controls/CNewFrameExWnd.h"

#include <QDialog>

namespace controls {

CNewFrameExWnd::CNewFrameExWnd(QWidget *parent) : FrameWindow(parent)
{
    auto *bar = new MenuBarWidget(this, &m_bar);
    setMenuBar(bar);
    m_bar.SetOwner(this, bar);
}

CNewFrameExWnd::~CNewFrameExWnd() = default;

void CNewFrameExWnd::SetBarMenu(std::shared_ptr<platform::ui::Menu> menu)
{
    SetMenu(menu);
    m_bar.SetMenu(GetMenu());
}

bool CNewFrameExWnd::PreTranslateMessage(platform::ui::Msg &msg)
{
    if (m_barOn && m_bar.PreTranslate(msg))
        return true;
    return FrameWindow::PreTranslateMessage(msg);
}

LRESULT CNewFrameExWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (m_barOn && m_bar.HandleMessage(message, wParam, lParam, &result))
        return result;
    return FrameWindow::WindowProc(message, wParam, lParam);
}

CNewDialogEx::CNewDialogEx(int templateId, QWidget *parent) : Dialog(templateId, parent) {}

CNewDialogEx::~CNewDialogEx() = default;

void CNewDialogEx::SetBarMenu(std::shared_ptr<platform::ui::Menu> menu)
{
    m_menu = std::move(menu);
    QWidget *dialog = GetDialogWidget();
    if (!dialog)
        return;
    // One widget serves later menus too. SetOwner must come before m_bar.SetMenu, whose layout
    // does nothing without a widget.
    if (!m_widget) {
        m_widget = new MenuBarWidget(dialog, &m_bar);
        m_bar.SetOwner(this, m_widget);
    }
    m_menu->BindMenuBar(m_widget, GetSafeHwnd());
    m_widget->setGeometry(0, 0, dialog->width(), m_bar.GetBarHeight());
    m_widget->show();
    QMargins margins = dialog->contentsMargins();
    margins.setTop(m_bar.GetBarHeight());
    dialog->setContentsMargins(margins);
    // The bar gets a raw pointer; m_menu holds the dialog's share of the ownership.
    m_bar.SetMenu(m_menu.get());
}

bool CNewDialogEx::PreTranslateMessage(platform::ui::Msg &msg)
{
    if (m_barOn && m_bar.PreTranslate(msg))
        return true;
    return Dialog::PreTranslateMessage(msg);
}

LRESULT CNewDialogEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (m_barOn && m_bar.HandleMessage(message, wParam, lParam, &result))
        return result;
    // Keeps the bar as wide as the client area, whose new width is the low word of lParam; the
    // base class still gets the message.
    if (message == WM_SIZE && m_widget)
        m_widget->setGeometry(0, 0, LOWORD(static_cast<WPARAM>(lParam)), m_bar.GetBarHeight());
    return Dialog::WindowProc(message, wParam, lParam);
}

} // namespace controls
