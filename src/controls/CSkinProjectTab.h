#pragma once

#include "controls/CSkinClosableTab.h"
#include "controls/SkinTabStrip.h"

#include <vector>

namespace controls {

// The WM_NOTIFY record of a closed project tab.
struct NMTABCLOSE
{
    NMHDR hdr;
    UINT closedTabId = 0;
};

// The strip of project tabs above the timeline: closable tabs with shortened, upper-case captions
// and the full text as tooltip. A click on another tab selects it and sends WM_COMMAND to the
// owner; a closed tab is reported with WM_NOTIFY (code 0x401). GUI thread only.
class CSkinProjectTab : public SkinTabStrip
{
public:
    explicit CSkinProjectTab(QWidget *parent = nullptr);
    ~CSkinProjectTab() override;

    // Returns the new tab's control id. x or y negative: placed after the others.
    int AddTab(int bitmapId, int closeBitmapId, const QString &text, int x, int y);
    // The tab count for an index outside the tabs (nothing changes), else 0.
    int SetTabText(int index, const QString &text);
    void SelectTab(int index);
    void SelectTabById(int id) { SelectTab(FindTabById(id)); }
    void RemoveTab(int id);
    void RemoveAllTabs() override;
    void RemoveAllTabsExcept(int id);
    int GetCurSel() const { return m_selected; }
    int GetCurSelId() const { return GetTabId(m_selected); }
    int GetTabId(int index) const;
    int FindTabById(int id) const;
    QString GetTabText(int index) const;
    QString GetTabTooltip(int index) const;
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    int GetTotalWidth() const { return m_totalWidth; }
    CSkinClosableTab *Tab(int index) const;
    void LayoutTabs();
    // The caption that fits the tab's caption area.
    QString ShortenCaption(const CSkinClosableTab &tab, const QString &text) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void onTabCommand(int tabId) override;

private:
    void onCloseTab(int id);
    void destroyTab(CSkinClosableTab *tab);

    std::vector<CSkinClosableTab *> m_tabs; // child widgets
    int m_originX = 0;
    int m_originY = 0;
    int m_selected = -1;
    int m_totalWidth = 0;
    int m_nextId = 1;
};

} // namespace controls
