#pragma once

#include "controls/CNewMenuBarEx.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FrameWindow.h"

namespace controls {

// A frame window whose menu bar is the in-window bar drawn in the program's look (bar height 29,
// 44 in tablet mode). Everything of the bar is inactive while the bar-on flag is clear. GUI thread.
class CNewFrameExWnd : public platform::ui::FrameWindow
{
public:
    explicit CNewFrameExWnd(QWidget *parent = nullptr);
    ~CNewFrameExWnd() override;

    void SetBarOn(bool on) { m_barOn = on; }
    bool IsBarOn() const { return m_barOn; }
    // The bar while the bar-on flag is set, else null.
    CNewMenuBarEx *GetMenuBar() { return m_barOn ? &m_bar : nullptr; }
    // Sets the menu model and hands it to the bar.
    void SetBarMenu(std::shared_ptr<platform::ui::Menu> menu);

    bool PreTranslateMessage(platform::ui::Msg &msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CNewMenuBarEx m_bar;
    bool m_barOn = true;
};

// A dialog with the in-window menu bar at the top of its client area. GUI thread.
class CNewDialogEx : public platform::ui::Dialog
{
public:
    CNewDialogEx(int templateId, QWidget *parent);
    ~CNewDialogEx() override;

    void SetBarOn(bool on) { m_barOn = on; }
    CNewMenuBarEx *GetMenuBar() { return m_barOn ? &m_bar : nullptr; }
    // Creates the bar widget in the dialog's window and hands it the menu; the dialog's contents
    // start below the bar.
    void SetBarMenu(std::shared_ptr<platform::ui::Menu> menu);

    bool PreTranslateMessage(platform::ui::Msg &msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CNewMenuBarEx m_bar;
    std::shared_ptr<platform::ui::Menu> m_menu;
    MenuBarWidget *m_widget = nullptr;
    bool m_barOn = true;
};

} // namespace controls
