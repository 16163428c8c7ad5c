#pragma once

#include "timelineedit/CUndoRedoManager.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace shell {

// The editing tabs' state behind the project tab strip: the player tab, the tab being edited, and
// per tab its media-library items, its stored timeline text, its project name and its undo
// history. Tab ids are the strip's; -1 is none. GUI thread.
class EditingTabs
{
public:
    int PlayerTabId() const { return m_playerTabId; }
    void SetPlayerTabId(int tab) { m_playerTabId = tab; }
    int ActiveTabId() const { return m_activeTabId; }
    void SetActiveTabId(int tab) { m_activeTabId = tab; }
    bool IsPlayerTabActive() const { return m_activeTabId == m_playerTabId; }

    // A tab's media-library item ids: null when the tab has none stored; ItemIds makes the entry.
    const std::vector<std::int32_t> *FindItemIds(int tab) const;
    std::vector<std::int32_t> *FindItemIds(int tab);
    std::vector<std::int32_t> &ItemIds(int tab) { return m_itemIds[tab]; }
    const std::map<int, std::vector<std::int32_t>> &AllItemIds() const { return m_itemIds; }
    // The first tab, in id order, whose items hold id; -1 when none does.
    int FindTabHoldingItem(std::int32_t id) const;

    // A tab's stored timeline text: null when none is stored.
    const QString *FindTimelineText(int tab) const;
    QString *FindTimelineText(int tab);
    void SetTimelineText(int tab, const QString &text) { m_timelineTexts[tab] = text; }
    void EraseTimelineText(int tab) { m_timelineTexts.erase(tab); }
    const std::map<int, QString> &TimelineTexts() const { return m_timelineTexts; }

    const std::map<int, QString> &ProjectNames() const { return m_projectNames; }
    void SetProjectName(int tab, const QString &name) { m_projectNames[tab] = name; }

    // A tab's undo history (the active tab's for a negative tab), made on first use; Find answers
    // null where none was made.
    CUndoRedoManager &UndoManager(int tab);
    CUndoRedoManager *FindUndoManager(int tab) const;
    void ForEachUndoManager(const std::function<void(CUndoRedoManager &)> &visit);
    // Whom every history tells of its steps: set on the histories made and on each one when it is
    // made (not owned; null tells no one).
    void SetUndoStepObserver(IUndoStepObserver *observer);

    // The number of the next default project name (-1 until one is taken), and taking it (the
    // first is 1).
    int DefaultNameNumber() const { return m_defaultNameNumber; }
    int TakeDefaultNameNumber();

    // Forgets every editing tab's items, texts, names and undo history; the player tab keeps its
    // history and becomes the active tab.
    void ResetToPlayerTab();

private:
    int m_playerTabId = -1;
    int m_activeTabId = -1;
    int m_defaultNameNumber = -1;
    std::map<int, std::vector<std::int32_t>> m_itemIds;
    std::map<int, QString> m_timelineTexts;
    std::map<int, QString> m_projectNames;
    std::map<int, std::unique_ptr<CUndoRedoManager>> m_undoManagers;
    IUndoStepObserver *m_undoStepObserver = nullptr;
};

} // namespace shell
