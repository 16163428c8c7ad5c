#pragma once

#include "timelineedit/IActionBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::ui {
class Menu;
}

class CUndoRedoManager;

// Told around each step a history's Undo and Redo take, so that the history's owner follows the
// changed timeline: before the action runs, and after it, while the history is still busy.
// GUI thread.
class IUndoStepObserver
{
public:
    // undo: the step is taken back (Undo), else done again (Redo).
    virtual void OnStepStarting(IActionBase &action, bool undo) = 0;
    virtual void OnStepDone(IActionBase &action, bool undo) = 0;
    // The history took an action, lost its redo tail or was cleared: what Undo and Redo can do
    // changed, and the menu rules that read it follow.
    virtual void OnHistoryChanged(const CUndoRedoManager &history) = 0;

protected:
    ~IUndoStepObserver() = default;
};

// The undo/redo history of one editing tab: owns its actions, keeps the position between what is
// applied and what can be redone, and keeps the texts of the Edit menu's Undo (57643) and Redo
// (57644) items; their enabled states are the command table's, from the position it reports.
// GUI thread only.
class CUndoRedoManager
{
public:
    static constexpr unsigned kUndoCommand = 57643;
    static constexpr unsigned kRedoCommand = 57644;

    CUndoRedoManager() = default;
    ~CUndoRedoManager();
    CUndoRedoManager(const CUndoRedoManager &) = delete;
    CUndoRedoManager &operator=(const CUndoRedoManager &) = delete;

    // Records an applied (or about to be applied) action as the newest one, dropping the redo tail;
    // the action is not run. Takes ownership. Refused (false, the action deleted, nothing changed)
    // for a null action and while one of this manager's actions runs its Do or Undo, since the redo
    // tail may hold the running action; the caller must not apply a refused action.
    bool Push(std::unique_ptr<IActionBase> action);
    // One step back or forward, with the observer told around it. The enabled states of the items
    // are the owner's to set afterwards.
    void Undo();
    void Redo();
    // Deletes every action; both items get their plain texts.
    void Clear();
    // Deletes the actions from the position to the end and refreshes both items' texts.
    void TruncateFrom(std::uint32_t position);
    // Deletes the actions from the index to the end.
    void DropRedoTail();

    // Null outside 0 to count - 1.
    IActionBase *GetAction(std::uint32_t position) const;
    // The action Undo would take back; null at index 0.
    IActionBase *GetCurrentAction() const;
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_actions.size()); }
    std::int32_t GetIndex() const { return m_index; }

    // The Edit menu whose items the manager keeps (not owned; null skips every menu update).
    void SetMenu(platform::ui::Menu *menu) { m_pMenu = menu; }
    platform::ui::Menu *GetMenu() const { return m_pMenu; }

    // The owner told around each Undo and Redo step (not owned; null tells no one).
    void SetObserver(IUndoStepObserver *observer) { m_pObserver = observer; }

    // Writes both item texts for the current index.
    void UpdateMenuTexts();
    // Gives the item (kUndoCommand or kRedoCommand) its plain text.
    void ResetMenuTexts(unsigned item);

private:
    // True while an action of this manager runs; changing the list then is refused.
    bool busy() const { return m_running; }
    void reportChange();
    void updateItemText(unsigned item, const QString &word, int position);

    std::vector<std::unique_ptr<IActionBase>> m_actions; // oldest first
    std::int32_t m_index = 0;                            // the number of actions applied
    platform::ui::Menu *m_pMenu = nullptr;
    IUndoStepObserver *m_pObserver = nullptr;
    bool m_running = false;
};
