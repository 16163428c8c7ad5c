/*
 * Keeps a linear history of actions with an index splitting applied from redoable ones. Push cuts
 * off the redoable part and appends; Undo steps the index back and runs that action, Redo runs the
 * action at the index and then steps forward. While an action runs, a busy flag makes calls to
 * Push, Undo, Redo, Clear and TruncateFrom return without effect. Menu texts follow every index
 * change, and the observer is told of steps and of list changes separately.
 */
#include "timelineedit/CUndoRedoManager.h"

#include "timelineedit/UndoActionSupport.h"

#include "platform/ui/Menu.h"

using namespace platform::ui;

namespace {

QString undoWord()
{
    return undo::nameFromStringTable("spl_undo", 188);
}

QString redoWord()
{
    return undo::nameFromStringTable("spl_redo", 189);
}

// The shortcut part of an item text: what follows its first tab; none without a tab.
QString shortcutPart(const QString &text)
{
    // A text of "Undo", a tab and "Ctrl+Z" gives "Ctrl+Z".
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : text.mid(tab + 1);
}

QString itemText(const QString &label, const QString &shortcut)
{
    return shortcut.isEmpty() ? label : label + QLatin1Char('\t') + shortcut;
}

// Runs an action's Do or Undo with the manager marked busy, also when it returns early.
class RunningGuard
{
public:
    explicit RunningGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunningGuard() { m_flag = false; }
    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;

private:
    bool &m_flag;
};

} // namespace

CUndoRedoManager::~CUndoRedoManager()
{
    m_actions.clear();
}

bool CUndoRedoManager::Push(std::unique_ptr<IActionBase> action)
{
    // On refusal the action is destroyed with the parameter, so the caller must keep no pointer to
    // it.
    if (!action || busy())
        return false;
    if (m_index > GetCount())
        m_index = GetCount();
    // The tail goes before the append; otherwise the new action would land behind steps that no
    // longer follow from the timeline.
    DropRedoTail();
    m_actions.push_back(std::move(action));
    m_index = GetCount();
    UpdateMenuTexts();
    reportChange();
    return true;
}

void CUndoRedoManager::Undo()
{
    if (busy() || m_index <= 0 || m_index - 1 >= GetCount())
        return;
    // Lowered first, so that m_index is the position of the action being taken back and already
    // has its final value when the observer is called.
    --m_index;
    {
        RunningGuard guard(m_running);
        IActionBase &step = *m_actions[static_cast<std::size_t>(m_index)];
        if (m_pObserver)
            m_pObserver->OnStepStarting(step, true);
        step.Undo();
        if (m_pObserver)
            m_pObserver->OnStepDone(step, true);
    }
    UpdateMenuTexts();
}

void CUndoRedoManager::Redo()
{
    if (busy() || m_index < 0 || m_index >= GetCount())
        return;
    {
        RunningGuard guard(m_running);
        IActionBase &step = *m_actions[static_cast<std::size_t>(m_index)];
        if (m_pObserver)
            m_pObserver->OnStepStarting(step, false);
        step.Do();
        if (m_pObserver)
            m_pObserver->OnStepDone(step, false);
    }
    // Raised only after the step, so during Do and both observer calls GetIndex still gives the
    // position of the running action.
    ++m_index;
    UpdateMenuTexts();
}

void CUndoRedoManager::Clear()
{
    if (busy())
        return;
    // Deleted in list order.
    for (auto &action : m_actions)
        action.reset();
    m_actions.clear();
    m_index = 0;
    // The list is empty by now, so both items lose the action name but keep their shortcut.
    ResetMenuTexts(kRedoCommand);
    ResetMenuTexts(kUndoCommand);
    reportChange();
}

void CUndoRedoManager::TruncateFrom(std::uint32_t position)
{
    if (busy() || position >= static_cast<std::uint32_t>(GetCount()))
        return;
    m_actions.erase(m_actions.begin() + position, m_actions.end());
    // With five actions, index 4 and position 2, the index drops to 2; an index of 1 would stay.
    if (m_index > static_cast<std::int32_t>(position))
        m_index = static_cast<std::int32_t>(position);
    UpdateMenuTexts();
    reportChange();
}

void CUndoRedoManager::DropRedoTail()
{
    // Changes the list only, with no busy check, menu update or report; Push does those around its
    // call.
    if (m_index < 0)
        m_index = 0;
    if (m_index < GetCount())
        m_actions.erase(m_actions.begin() + m_index, m_actions.end());
}

IActionBase *CUndoRedoManager::GetAction(std::uint32_t position) const
{
    return position < m_actions.size() ? m_actions[position].get() : nullptr;
}

IActionBase *CUndoRedoManager::GetCurrentAction() const
{
    return m_index > 0 ? GetAction(static_cast<std::uint32_t>(m_index - 1)) : nullptr;
}

void CUndoRedoManager::UpdateMenuTexts()
{
    if (!m_pMenu)
        return;
    // With three actions and index 2, Undo names action 1 and Redo names action 2. At index 0 Undo
    // gets position -1 and therefore the plain word.
    updateItemText(kUndoCommand, undoWord(), m_index - 1);
    updateItemText(kRedoCommand, redoWord(), m_index);
}

void CUndoRedoManager::updateItemText(unsigned item, const QString &word, int position)
{
    // The shortcut is read back from the item's present text, so rewriting the label does not lose
    // it.
    const QString shortcut = shortcutPart(m_pMenu->GetMenuString(item, MF_BYCOMMAND));
    QString label = word;
    if (position >= 0 && position < GetCount()) {
        QString name;
        m_actions[static_cast<std::size_t>(position)]->GetName(name);
        label += QStringLiteral(" (") + name + QLatin1Char(')');
    }
    m_pMenu->SetMenuItemText(item, MF_BYCOMMAND, itemText(label, shortcut));
}

void CUndoRedoManager::ResetMenuTexts(unsigned item)
{
    if (!m_pMenu)
        return;
    const QString word = item == kRedoCommand ? redoWord() : undoWord();
    const QString shortcut = shortcutPart(m_pMenu->GetMenuString(item, MF_BYCOMMAND));
    m_pMenu->SetMenuItemText(item, MF_BYCOMMAND, itemText(word, shortcut));
}

void CUndoRedoManager::reportChange()
{
    if (m_pObserver)
        m_pObserver->OnHistoryChanged(*this);
}
