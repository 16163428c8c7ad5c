#pragma once

#include "dialogs/DialogIds.h"
#include "platform/ui/Dialog.h"

#include <QListWidget>

class CUndoRedoManager;

namespace dialogs {

// What the history list needs of the view that owns it.
class IHistoryOwner
{
public:
    virtual ~IHistoryOwner() = default;
    virtual void UpdateMenusAfterUndo() = 0;
    virtual void UpdateMenusAfterRedo() = 0;
};

// The undo history of the current editing tab: one row per state, the current one marked "*";
// moves the document to a chosen state by undoing or redoing. Modeless. GUI thread.
class CDialogHistoryList : public platform::ui::Dialog
{
public:
    static constexpr int kList = history::kList;
    static constexpr int kMove = history::kMove;
    static constexpr int kRefresh = history::kRefresh;
    static constexpr int kClear = history::kClear;

    explicit CDialogHistoryList(QWidget *parent = nullptr);
    ~CDialogHistoryList() override;

    void SetOwner(IHistoryOwner *owner) { m_owner = owner; }
    void SetHistory(CUndoRedoManager *stack);
    void Refresh();
    void MoveToPosition();
    void ClearHistory();
    void RetranslateTexts();
    QListWidget *List() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CUndoRedoManager *m_stack = nullptr;
    IHistoryOwner *m_owner = nullptr;
};

} // namespace dialogs
