/*
 * Manages a row of bitmap buttons of which one is normally latched. A button's command reaches
 * onTabCommand, which turns the control id into an index and calls the virtual OnTabClicked; that
 * selects and then tells the parent. The setters change the selection without any message, so code
 * can select without hearing itself. Indexes go through Tab, whose null answer covers both a bad
 * index and the "nothing selected" value -1.
 */
#include "controls/CSkinMapTab.h"

namespace controls {

CSkinMapTab::CSkinMapTab(QWidget *parent) : SkinTabStrip(parent) {}

CSkinMapTab::~CSkinMapTab() = default;

int CSkinMapTab::AddTab(int bitmapId, const QString &text, int x, int y)
{
    auto *tab = new CSkinPushButton(this);
    // Comes before placeTab, which needs the frame size that the bitmap gives.
    tab->SetBitmap(bitmapId, false);
    tab->SetTextAlign(m_align);
    tab->SetTextMargins(m_margin, -1, -1, -1);
    tab->SetFont(&m_font);
    const QRect place = placeTab(QSize(tab->FrameWidth(), tab->FrameHeight()), x, y, m_nextX);
    // Ids keep counting after RemoveAllTabs, so a new tab never shares the id of a removed one.
    const int id = m_nextId++;
    tab->Create(text, place, id, true);
    m_tabs.push_back(tab);
    resize(tab->FrameWidth(), tab->FrameHeight());
    return id;
}

CSkinPushButton *CSkinMapTab::Tab(int index) const
{
    return index >= 0 && index < GetTabCount() ? m_tabs[static_cast<std::size_t>(index)] : nullptr;
}

void CSkinMapTab::SetCurSel(int index)
{
    // A bad index keeps the present selection; ClearSelection is the way to select nothing.
    if (!Tab(index))
        return;
    for (CSkinPushButton *tab : m_tabs)
        tab->SetPressed(false);
    Tab(index)->SetPressed(true);
    m_selected = index;
}

int CSkinMapTab::SelectTabByBitmapId(int bitmapId)
{
    for (int i = 0; i < GetTabCount(); ++i) {
        const bool match = Tab(i)->GetBitmapId() == bitmapId;
        Tab(i)->SetPressed(match);
        // Set directly, because SetCurSel would release the other matches. With bitmaps 5, 7, 7
        // and argument 7, tabs 1 and 2 are latched, m_selected is 2 and the result is 3.
        if (match)
            m_selected = i;
    }
    return GetTabCount();
}

void CSkinMapTab::ClearSelection()
{
    for (CSkinPushButton *tab : m_tabs)
        tab->SetPressed(false);
    m_selected = -1;
}

int CSkinMapTab::GetCurSelBitmapId() const
{
    const CSkinPushButton *tab = Tab(m_selected);
    return tab ? tab->GetBitmapId() : 0;
}

int CSkinMapTab::GetTabHeight() const
{
    return m_tabs.empty() ? 0 : m_tabs.front()->FrameHeight();
}

// Reaches only the tabs that exist now; tabs added later don't get these colours.
void CSkinMapTab::SetTabTextColors(COLORREF normal, COLORREF hover, COLORREF pressed, COLORREF disabled)
{
    for (CSkinPushButton *tab : m_tabs) {
        tab->SetTextColor(normal);
        tab->SetHoverTextColor(hover);
        tab->SetPressedTextColor(pressed);
        tab->SetDisabledTextColor(disabled);
        tab->update();
    }
}

void CSkinMapTab::SetTabTooltip(int index, const QString &text)
{
    if (CSkinPushButton *tab = Tab(index))
        tab->SetTooltipText(text);
}

void CSkinMapTab::SetTooltipByBitmapId(int bitmapId, const QString &text)
{
    for (CSkinPushButton *tab : m_tabs)
        if (tab->GetBitmapId() == bitmapId)
            tab->SetTooltipText(text);
}

void CSkinMapTab::RemoveAllTabs()
{
    for (CSkinPushButton *tab : m_tabs) {
        tab->hide();
        // Deleted later, since the call may come from within a tab's own click; hiding makes it
        // vanish at once.
        tab->deleteLater();
    }
    m_tabs.clear();
    m_selected = -1;
    m_nextX = 0;
}

void CSkinMapTab::notifyOwner()
{
    // Sent, not posted: the parent's handler runs before this returns.
    if (Window *parent = GetParent())
        parent->SendMessage(WM_COMMAND,
                            MAKEWPARAM(static_cast<std::uint16_t>(m_commandId ? m_commandId : GetDlgCtrlID()), 0),
                            static_cast<LPARAM>(GetSafeHwnd().value()));
}

void CSkinMapTab::OnTabClicked(int index)
{
    // Selected first, so the parent already reads the new selection in its handler. A click on the
    // selected tab is reported again.
    SetCurSel(index);
    notifyOwner();
}

void CSkinCameraAddTab::OnTabClicked(int index)
{
    CSkinPushButton *tab = Tab(index);
    if (!tab || tab->GetBitmapId() != kSwitchBitmap)
        return;
    // Released without touching m_selected, so the button acts as a push button and the selection
    // stays.
    tab->SetPressed(false);
    notifyOwner();
}

void CSkinMapTab::onTabCommand(int tabId)
{
    // The count is read again on each pass, because the parent's handler may remove tabs during
    // the call.
    for (int i = 0; i < GetTabCount(); ++i)
        if (Tab(i)->GetDlgCtrlID() == tabId)
            OnTabClicked(i);
}

} // namespace controls
