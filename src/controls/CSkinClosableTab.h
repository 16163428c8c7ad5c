#pragma once

#include "controls/CSkinPushButton.h"
#include "controls/ControlIds.h"

namespace controls {

class CSkinClosableTab;

// Passes the close button's hover changes on to its tab, naming itself as the source.
class CInternalButtonHoverCB : public IHoverCB
{
public:
    explicit CInternalButtonHoverCB(CSkinClosableTab *tab) : m_tab(tab) {}
    void OnHoverChanged(int entered, IHoverCB *source) override;

private:
    CSkinClosableTab *m_tab;
};

// A latching tab with an inner close button whose background follows the tab's hover and latch.
// GUI thread only.
class CSkinClosableTab : public CSkinPushButton
{
public:
    explicit CSkinClosableTab(QWidget *parent = nullptr);
    ~CSkinClosableTab() override;

    // Before Create: the close strip (0: no close button).
    void SetCloseBitmap(int id, bool alpha)
    {
        m_closeBitmapId = id;
        m_closeAlpha = alpha;
    }
    bool Create(const QString &text, const QRect &rect, int id, bool visible = true);
    void SetCloseButtonColor(COLORREF color);
    QRect GetCloseButtonRect() const;
    CSkinButton *CloseButton() const { return m_close; }
    bool IsCloseHovered() const { return m_closeHovered; }
    COLORREF CloseButtonColor() const { return m_closeColor; }

    void OnHoverChanged(int entered, IHoverCB *source) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnLButtonDown(QPoint point) override;

private:
    CSkinButton *m_close = nullptr; // child widget
    int m_closeBitmapId = 0;
    bool m_closeAlpha = true;
    CInternalButtonHoverCB m_internal{this};
    bool m_closeHovered = false;
    COLORREF m_closeColor = RGB(0x31, 0x31, 0x31);
};

} // namespace controls
