/*
 * Manages the closable project tabs: their order, widths, captions and selection. A click arrives
 * in onTabCommand, which selects and then notifies the owner; a close request arrives as
 * WM_TAB_CLOSE in onCloseTab, which removes the tab, reports it and then selects a neighbour.
 * SelectTab, RemoveTab and the other public methods send nothing themselves. Owners should hold on
 * to ids, since an index shifts when an earlier tab goes.
 */
#include "controls/CSkinProjectTab.h"

#include "core/FileNameUtils.h"

#include <QFontMetrics>

namespace controls {

namespace {
// The close button's colours: the first on the selected tab, the second on all others.
constexpr COLORREF kProjectLatched = RGB(0x31, 0x31, 0x31);
constexpr COLORREF kProjectBand = RGB(0x46, 0x46, 0x46);
} // namespace

CSkinProjectTab::CSkinProjectTab(QWidget *parent) : SkinTabStrip(parent)
{
    // Only spares early reallocations; it is no limit on the number of tabs.
    m_tabs.reserve(10);
}

CSkinProjectTab::~CSkinProjectTab() = default;

// Callers pass the caption already in capitals, so that what is measured is what is drawn.
QString CSkinProjectTab::ShortenCaption(const CSkinClosableTab &tab, const QString &text) const
{
    const QRect close = tab.GetCloseButtonRect();
    // The caption ends before the close button, or at the frame without one, less 10 pixels: a
    // button starting at 120 leaves 110.
    const int width = (tab.CloseButton() ? close.left() : tab.FrameWidth()) - 10;
    const QFontMetrics metrics(platform::ui::FontFromLogFont(m_font));
    return FitFileNameToWidth([&](const QString &t) { return metrics.horizontalAdvance(t); }, width, text);
}

int CSkinProjectTab::AddTab(int bitmapId, int closeBitmapId, const QString &text, int x, int y)
{
    // Kept for LayoutTabs, which starts the row here; the latest added tab's values count.
    m_originX = x;
    m_originY = y;
    auto *tab = new CSkinClosableTab(this);
    tab->SetBitmap(bitmapId, false);
    tab->SetCloseBitmap(closeBitmapId, true);
    tab->SetTextAlign(TA_CENTER);
    tab->SetTextMargins(0, -1, -1, -1);
    tab->SetFont(&m_font);
    const QRect place = placeTab(QSize(tab->FrameWidth(), tab->FrameHeight()), x, y, m_totalWidth);
    const int id = m_nextId;
    // Created hidden and without text, because the caption's length depends on where the close
    // button lies.
    tab->Create(QString(), place, id, false);
    // The caption centres in its area, left of the close button, so that its end is never hidden.
    if (tab->CloseButton())
        tab->SetTextMargins(-1, -1, tab->FrameWidth() - tab->GetCloseButtonRect().left(), -1);
    tab->SetWindowText(ShortenCaption(*tab, text.toUpper()));
    // The tooltip keeps the full text in its original case; GetTabTooltip returns it, while
    // GetTabText returns the shortened capitals.
    tab->SetTooltipText(text);
    tab->show();
    tab->SetTextColor(RGB(0xF2, 0xF2, 0xF2));
    tab->SetHoverTextColor(RGB(0xF2, 0xF2, 0xF2));
    tab->SetPressedTextColor(RGB(0xF2, 0xF2, 0xF2));
    tab->SetDisabledTextColor(RGB(0x80, 0x80, 0x80));
    m_tabs.push_back(tab);
    // Never reset, so a late message for a closed tab can't hit a newer one.
    ++m_nextId;
    return id;
}

int CSkinProjectTab::SetTabText(int index, const QString &text)
{
    CSkinClosableTab *tab = Tab(index);
    if (!tab)
        return index >= GetTabCount() ? GetTabCount() : 0;
    tab->SetTooltipText(text);
    tab->SetWindowText(ShortenCaption(*tab, text.toUpper()));
    tab->update();
    return 0;
}

CSkinClosableTab *CSkinProjectTab::Tab(int index) const
{
    return index >= 0 && index < GetTabCount() ? m_tabs[static_cast<std::size_t>(index)] : nullptr;
}

void CSkinProjectTab::SelectTab(int index)
{
    // Covers -1 from a failed FindTabById too: the selection then stays.
    if (!Tab(index))
        return;
    for (CSkinClosableTab *tab : m_tabs) {
        tab->SetPressed(false);
        tab->SetCloseButtonColor(kProjectBand);
    }
    Tab(index)->SetPressed(true);
    Tab(index)->SetCloseButtonColor(kProjectLatched);
    m_selected = index;
}

int CSkinProjectTab::GetTabId(int index) const
{
    const CSkinClosableTab *tab = Tab(index);
    return tab ? tab->GetDlgCtrlID() : -1;
}

int CSkinProjectTab::FindTabById(int id) const
{
    for (int i = 0; i < GetTabCount(); ++i)
        if (m_tabs[static_cast<std::size_t>(i)]->GetDlgCtrlID() == id)
            return i;
    return -1;
}

QString CSkinProjectTab::GetTabText(int index) const
{
    const CSkinClosableTab *tab = Tab(index);
    return tab ? tab->GetWindowText() : QString();
}

QString CSkinProjectTab::GetTabTooltip(int index) const
{
    const CSkinClosableTab *tab = Tab(index);
    return tab ? tab->GetTooltipText() : QString();
}

void CSkinProjectTab::destroyTab(CSkinClosableTab *tab)
{
    tab->hide();
    // Deleted later, as the tab's own message handler may still be running when it is closed.
    tab->deleteLater();
}

void CSkinProjectTab::RemoveTab(int id)
{
    const int index = FindTabById(id);
    if (index < 0)
        return;
    CSkinClosableTab *tab = Tab(index);
    m_totalWidth -= tab->FrameWidth();
    // Taken out of the list before it is destroyed, so that selecting and laying out never touch
    // it.
    m_tabs.erase(m_tabs.begin() + index);
    destroyTab(tab);
    // The tabs behind the gap move down by one. With three tabs and index 2 selected, removing
    // index 0 selects index 1, the same tab as before; removing index 2 selects its left
    // neighbour.
    if (m_selected >= index)
        SelectTab(m_selected - 1);
    LayoutTabs();
    update();
}

void CSkinProjectTab::RemoveAllTabs()
{
    for (CSkinClosableTab *tab : m_tabs)
        destroyTab(tab);
    m_tabs.clear();
    m_selected = -1;
    m_totalWidth = 0;
    update();
}

void CSkinProjectTab::RemoveAllTabsExcept(int id)
{
    std::vector<CSkinClosableTab *> kept;
    for (CSkinClosableTab *tab : m_tabs) {
        if (tab->GetDlgCtrlID() == id)
            kept.push_back(tab);
        else
            destroyTab(tab);
    }
    m_tabs = std::move(kept);
    // No tab kept: nothing is selected.
    m_selected = m_tabs.empty() ? -1 : 0;
    // Ids are unique, so at most one tab was kept and its width is the total.
    m_totalWidth = m_tabs.empty() ? 0 : m_tabs.front()->FrameWidth();
    LayoutTabs();
    update();
}

void CSkinProjectTab::LayoutTabs()
{
    // A negative origin means "after the others" in AddTab; as a starting point it counts as 0.
    int x = std::max(m_originX, 0);
    const int y = std::max(m_originY, 0);
    for (CSkinClosableTab *tab : m_tabs) {
        tab->setGeometry(x, y, tab->FrameWidth(), tab->FrameHeight());
        tab->update();
        x += tab->FrameWidth();
    }
}

void CSkinProjectTab::onTabCommand(int tabId)
{
    const int index = FindTabById(tabId);
    // A click on the selected tab is not reported.
    if (index < 0 || index == m_selected)
        return;
    // Selected before the command goes out, so the owner's handler reads the new selection.
    SelectTab(index);
    Window::NotifyCommand(this, 0);
}

void CSkinProjectTab::onCloseTab(int id)
{
    const int s = m_selected;
    if (FindTabById(id) == s)
        m_selected = -1;
    RemoveTab(id);
    NMTABCLOSE record;
    record.closedTabId = static_cast<UINT>(id);
    // The record lives on the stack, so the owner must copy what it needs during the call. Its
    // header is the first member, which lets the handler cast back to NMTABCLOSE.
    Window::NotifyRecord(this, WM_TAB_CLOSE, &record.hdr);
    // Tested after the report, so a tab the owner selected in its handler is kept.
    if (m_selected == -1) {
        // Prefers the left neighbour: closing selected index 2 selects index 1, and closing index
        // 0 selects the new first tab. After the last tab closes Tab gives null, and nothing is
        // selected or sent.
        if (const CSkinClosableTab *tab = Tab(std::max(s - 1, 0)))
            onTabCommand(tab->GetDlgCtrlID());
    }
}

LRESULT CSkinProjectTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Here wParam holds the id of the tab to close.
    if (message == WM_TAB_CLOSE) {
        onCloseTab(static_cast<int>(wParam));
        return 0;
    }
    return SkinTabStrip::WindowProc(message, wParam, lParam);
}

} // namespace controls
