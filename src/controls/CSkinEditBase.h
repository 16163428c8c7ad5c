#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QLineEdit>

#include <memory>

namespace platform::ui {
class Menu;
}

namespace controls {

// A plain skinned edit: its own font, text and background colours, a context menu supplied by its
// owner whose Copy and Paste commands it carries out, and focus notifications to a chosen window.
// GUI thread only.
class CSkinEditBase : public QLineEdit, public platform::ui::Window
{
public:
    explicit CSkinEditBase(QWidget *parent = nullptr);
    ~CSkinEditBase() override;

    bool SetFont(const LOGFONTW *font);
    void SetBkColor(COLORREF color);
    void SetTextColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bkColor; }
    COLORREF GetTextColor() const { return m_textColor; }
    // Replaces the context menu; null removes it.
    void SetContextMenu(std::shared_ptr<platform::ui::Menu> menu) { m_menu = std::move(menu); }
    platform::ui::Menu *GetContextMenu() const { return m_menu.get(); }
    // A null window switches the notifications off.
    void SetFocusNotify(platform::ui::Window *target, int value);
    // The whole text onto the clipboard; the whole text replaced by the clipboard's.
    void Copy();
    void Paste();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

protected:
    void applyColors();

    std::shared_ptr<platform::ui::Menu> m_menu;

private:
    COLORREF m_bkColor = RGB(255, 255, 255);
    COLORREF m_textColor = RGB(0, 0, 0);
    platform::ui::Window *m_focusTarget = nullptr;
    int m_focusValue = 0;
};

// A skinned edit with its own Cut, Copy, Paste and Select All menu, greyed as the text, the
// selection and the clipboard allow. GUI thread only.
class CSkinEditMenu : public CSkinEditBase
{
public:
    enum Command : UINT { kCut = 1, kCopy = 2, kPaste = 3, kSelectAll = 4 };
    explicit CSkinEditMenu(QWidget *parent = nullptr);
    ~CSkinEditMenu() override;

    // Greys the items for the present text, selection and clipboard (done before the menu shows).
    void UpdateMenuStates();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void runCommand(UINT command);
};

} // namespace controls
