#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QRect>
#include <QWidget>

namespace controls {

// What the skin's tab strips share: the filled, outlined frame, the tabs' font, and the clicks of
// the tab buttons (control ids 1 to 100) coming in as commands. Hidden until created. GUI thread only.
class SkinTabStrip : public QWidget, public platform::ui::Window
{
public:
    explicit SkinTabStrip(QWidget *parent);
    ~SkinTabStrip() override;

    bool Create(const QRect &rect, int id);
    void SetTabFont(const LOGFONTW &font) { m_font = font; }
    // Also run when the strip's window is destroyed.
    virtual void RemoveAllTabs() = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The tab button with that control id was clicked.
    virtual void onTabCommand(int tabId) = 0;
    // Where a tab of the frame size goes: at (x, y), or with x or y negative at (next, 0), after the
    // others, `next` then moving past it.
    static QRect placeTab(QSize frame, int x, int y, int &next);
    void paintEvent(QPaintEvent *event) override;

    LOGFONTW m_font;
    COLORREF m_frameColor = RGB(49, 49, 49);
    COLORREF m_fillColor = RGB(49, 49, 49);
};

} // namespace controls
