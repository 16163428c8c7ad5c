#pragma once

#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

#include <QMainWindow>

#include <memory>

namespace platform::ui {

// The main window base: a QMainWindow with the menu model as its menu bar, the system menu's
// stand-in (its items appear as the last popup of the menu bar and post WM_SYSCOMMAND), an
// accelerator table applied in pre-translation, and command routing active view -> frame ->
// application object. GUI thread.
class FrameWindow : public QMainWindow, public Window
{
public:
    explicit FrameWindow(QWidget *parent = nullptr);
    ~FrameWindow() override;

    void SetMenu(std::shared_ptr<Menu> menu);
    Menu *GetMenu() const { return m_menu.get(); }
    Menu *GetSystemMenu() { return &m_systemMenu; }
    void SetSystemMenuTitle(const QString &title);
    // Rebuilds the menu bar from the models (after titles or popups changed).
    void DrawMenuBar();

    void SetActiveView(Window *view) { m_view = view; }
    Window *GetActiveView() const { return m_view; }
    void SetAccelerators(AcceleratorTable table) { m_accelerators = std::move(table); }

    bool RouteCommand(UINT id, std::uint16_t code) override;
    bool RouteUpdate(CommandUI &ui) override;
    bool PreTranslateMessage(Msg &msg) override;
    // A key typed in a modeless window this frame owns, which that window let pass; true consumes
    // it. The frame's own keys (menus, accelerators) stay with the frame's window.
    virtual bool TranslateOwnedWindowKey(Msg &) { return false; }

private:
    void addSystemPopup(QMenuBar *bar);

    std::shared_ptr<Menu> m_menu;
    Menu m_systemMenu;
    QString m_systemMenuTitle;
    Window *m_view = nullptr;
    AcceleratorTable m_accelerators;
};

} // namespace platform::ui
