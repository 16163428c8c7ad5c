/*
 * Keeps a main window's menu bar in step with its menu models and passes commands along a chain of
 * targets. With a menu set, the bar is bound to that model, which holds a callback for adding the
 * system popup; without one, DrawMenuBar empties the bar and adds the popup itself. Commands and
 * their update queries take the same path and stop at the first target that returns true.
 */
#include "platform/ui/FrameWindow.h"

#include <QMenu>
#include <QMenuBar>

namespace platform::ui {

FrameWindow::FrameWindow(QWidget *parent) : QMainWindow(parent)
{
    Attach(this);
    m_systemMenu.SetCommandMessage(WM_SYSCOMMAND);
}

FrameWindow::~FrameWindow()
{
    // The menu is shared and can outlive the frame, while its callback captures this, so the
    // callback is emptied first.
    if (m_menu)
        m_menu->SetMenuBarExtra({});
}

void FrameWindow::SetMenu(std::shared_ptr<Menu> menu)
{
    if (m_menu)
        m_menu->SetMenuBarExtra({});
    m_menu = std::move(menu);
    if (m_menu)
        m_menu->SetMenuBarExtra([this](QMenuBar *bar) { addSystemPopup(bar); });
    DrawMenuBar();
}

void FrameWindow::SetSystemMenuTitle(const QString &title)
{
    m_systemMenuTitle = title;
    DrawMenuBar();
}

void FrameWindow::DrawMenuBar()
{
    if (m_menu) {
        m_menu->BindMenuBar(menuBar(), GetSafeHwnd());
    } else {
        // Clearing the bar removes only the actions, so the popup menus behind them are scheduled
        // for deletion beforehand.
        for (QAction *a : menuBar()->actions())
            if (QMenu *sub = a->menu())
                sub->deleteLater();
        menuBar()->clear();
        addSystemPopup(menuBar());
    }
}

void FrameWindow::addSystemPopup(QMenuBar *bar)
{
    if (m_systemMenu.GetMenuItemCount() == 0)
        return;
    QMenu *sys = m_systemMenu.CreateQMenu(bar, GetSafeHwnd());
    sys->setTitle(m_systemMenuTitle.isEmpty() ? windowTitle() : m_systemMenuTitle);
    bar->addMenu(sys);
}

bool FrameWindow::RouteCommand(UINT id, std::uint16_t code)
{
    // A view that is the frame itself is skipped here, or it would be asked twice.
    if (m_view && m_view != this && m_view->OnCmdMsg(id, code))
        return true;
    if (OnCmdMsg(id, code))
        return true;
    CommandTarget *app = ApplicationCommandTarget();
    return app && app->OnCmdMsg(id, code);
}

bool FrameWindow::RouteUpdate(CommandUI &ui)
{
    if (m_view && m_view != this && m_view->OnUpdateCmdUI(ui))
        return true;
    if (OnUpdateCmdUI(ui))
        return true;
    CommandTarget *app = ApplicationCommandTarget();
    return app && app->OnUpdateCmdUI(ui);
}

bool FrameWindow::PreTranslateMessage(Msg &msg)
{
    return m_accelerators.Translate(GetSafeHwnd(), msg);
}

} // namespace platform::ui
