#pragma once

#include "controls/CSkinPushButton.h"
#include "controls/SkinTabStrip.h"

#include <vector>

namespace controls {

// A strip of latching bitmap tabs in a frame, one of them selected; a click selects the tab and
// sends WM_COMMAND (the command id, else the strip's id) to the parent. GUI thread only.
class CSkinMapTab : public SkinTabStrip
{
public:
    explicit CSkinMapTab(QWidget *parent = nullptr);
    ~CSkinMapTab() override;

    // x or y negative: placed after the others. The strip takes this tab's frame size.
    int AddTab(int bitmapId, const QString &text, int x, int y);
    void SetCurSel(int index);
    // Latches every tab showing the bitmap; the last one becomes the selection. Returns the count.
    int SelectTabByBitmapId(int bitmapId);
    void ClearSelection();
    int GetCurSel() const { return m_selected; }
    int GetCurSelBitmapId() const;
    int GetTabHeight() const;
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    CSkinPushButton *Tab(int index) const;
    void SetTabTextColors(COLORREF normal, COLORREF hover, COLORREF pressed, COLORREF disabled);
    void SetTabTooltip(int index, const QString &text);
    void SetTooltipByBitmapId(int bitmapId, const QString &text);
    void SetTextMargin(int margin) { m_margin = margin; }
    void SetTextAlign(UINT align) { m_align = align; }
    void SetBkColor(COLORREF color) { m_fillColor = color; update(); }
    void SetFrameColor(COLORREF color) { m_frameColor = color; update(); }
    void SetCommandId(UINT id) { m_commandId = id; }
    void RemoveAllTabs() override;

protected:
    void onTabCommand(int tabId) override;
    virtual void OnTabClicked(int index);
    void notifyOwner();

    std::vector<CSkinPushButton *> m_tabs; // child widgets
    int m_selected = -1;
    int m_nextX = 0;
    int m_nextId = 1;
    int m_margin = 32;
    UINT m_align = TA_LEFT;
    UINT m_commandId = 0;
};

// The CAM1/CAM2 switch: the same strip, but only a click on the tab showing bitmap 621 (the
// switch) is reported, and that tab is released again at once.
class CSkinCameraAddTab : public CSkinMapTab
{
public:
    static constexpr int kSwitchBitmap = 621;
    explicit CSkinCameraAddTab(QWidget *parent = nullptr) : CSkinMapTab(parent) {}

protected:
    void OnTabClicked(int index) override;
};

} // namespace controls
