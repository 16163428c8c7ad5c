/*
 * Keeps each tab's items, text, name and undo history in separate maps keyed by tab id, so a tab
 * can have an entry in one and none in another. The Find lookups add nothing, while UndoManager
 * makes a missing history and gives it the current observer.
 */
#include "shell/EditingTabs.h"

#include <algorithm>

namespace shell {

const std::vector<std::int32_t> *EditingTabs::FindItemIds(int tab) const
{
    const auto found = m_itemIds.find(tab);
    return found == m_itemIds.end() ? nullptr : &found->second;
}

std::vector<std::int32_t> *EditingTabs::FindItemIds(int tab)
{
    const auto found = m_itemIds.find(tab);
    return found == m_itemIds.end() ? nullptr : &found->second;
}

int EditingTabs::FindTabHoldingItem(std::int32_t id) const
{
    for (const auto &[tab, ids] : m_itemIds)
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            return tab;
    return -1;
}

const QString *EditingTabs::FindTimelineText(int tab) const
{
    const auto found = m_timelineTexts.find(tab);
    return found == m_timelineTexts.end() ? nullptr : &found->second;
}

QString *EditingTabs::FindTimelineText(int tab)
{
    const auto found = m_timelineTexts.find(tab);
    return found == m_timelineTexts.end() ? nullptr : &found->second;
}

CUndoRedoManager &EditingTabs::UndoManager(int tab)
{
    // A new tab gets a null entry here, filled just below. With tab 3 active, UndoManager(-1)
    // gives tab 3's history.
    std::unique_ptr<CUndoRedoManager> &manager = m_undoManagers[tab < 0 ? m_activeTabId : tab];
    if (!manager) {
        manager = std::make_unique<CUndoRedoManager>();
        manager->SetObserver(m_undoStepObserver);
    }
    return *manager;
}

CUndoRedoManager *EditingTabs::FindUndoManager(int tab) const
{
    const auto found = m_undoManagers.find(tab);
    return found == m_undoManagers.end() ? nullptr : found->second.get();
}

void EditingTabs::ForEachUndoManager(const std::function<void(CUndoRedoManager &)> &visit)
{
    for (auto &[tab, manager] : m_undoManagers)
        if (manager)
            visit(*manager);
}

void EditingTabs::SetUndoStepObserver(IUndoStepObserver *observer)
{
    m_undoStepObserver = observer;
    // This reaches the histories already made; later ones take the stored observer in UndoManager.
    ForEachUndoManager([observer](CUndoRedoManager &manager) { manager.SetObserver(observer); });
}

int EditingTabs::TakeDefaultNameNumber()
{
    // Successive calls give 1, 2, 3; after the first, DefaultNameNumber reads 2.
    if (m_defaultNameNumber == -1)
        m_defaultNameNumber = 1;
    return m_defaultNameNumber++;
}

void EditingTabs::ResetToPlayerTab()
{
    m_itemIds.clear();
    m_timelineTexts.clear();
    m_projectNames.clear();
    // Erasing destroys the histories, so pointers and references to them end here. The default
    // name number runs on.
    std::erase_if(m_undoManagers, [this](const auto &entry) { return entry.first != m_playerTabId; });
    m_activeTabId = m_playerTabId;
}

} // namespace shell
