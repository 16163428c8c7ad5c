#pragma once

#include "controls/CMultilineList.h"
#include "timeline/TimelineRecords.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

namespace platform::ui {
class Menu;
}

namespace tasks {

class CSkinComboBoxTaskList;

// The batch manager's grid: one row of twelve texts per task, a context menu, keys and an in-place
// list for the stream and obey-samples columns. It never changes a task: every command and edited
// cell goes to its parent as WM_TASKLISTCTRL_CMD. GUI thread only.
class CTaskListCtrl : public controls::CMultilineList
{
public:
    explicit CTaskListCtrl(QWidget *parent = nullptr);
    ~CTaskListCtrl() override;

    // Twelve titled columns of their initial widths, no rows, the in-place list hidden.
    void InitColumns();
    // Titles and the context menu in the current language.
    void RetranslateColumns();
    // Adds a row for the task, writes its texts and announces it; returns the row.
    int AppendTaskRow(const KVN_TimeLine &task);
    void SetTaskRow(int row, const KVN_TimeLine &task);
    // Deletes the row and renumbers column 0.
    void DeleteTaskRow(int row);
    void ClearRows();
    int GetRowCount() const;
    // Posts code 1 with the row to the parent, for a row between 0 and the row count.
    void NotifyRowSelected(int row);
    // The number of selected rows and, when asked, the rows in the order they were selected.
    int GetSelectedRows(std::vector<int> *rows = nullptr) const;
    int GetCurrentRow() const { return GetFocusedRow(); }
    // The first task entry's type of the focused row's task; 0 without one.
    int GetCurrentTaskType() const;
    void SetEditable(bool editable);
    bool IsEditable() const { return m_editable; }

    // The texts of a task's row.
    static QString GetTaskTypeText(const KVN_TimeLineGroup &group);
    static QString GetFullTimeText(const KVN_TimeLineGroup &group);
    static std::vector<QString> RowTexts(int row, const KVN_TimeLine &task);

    void BeginCellEdit();
    void EndCellEdit();
    CSkinComboBoxTaskList *GetInPlaceList() const { return m_inPlace; }
    // Shows the context menu at a screen point for the cell under the focus.
    void OnContextMenu(QPoint screenPos);
    void CopyCellToClipboard();
    platform::ui::Menu *GetContextMenu() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PostParent(WPARAM wParam, LPARAM code);
    LRESULT SendParent(WPARAM wParam, LPARAM code);
    void OnMenuCommand(UINT id, int focused, int clickedColumn);
    bool OnKey(UINT vk);
    void OnLeftClick();

    CSkinComboBoxTaskList *m_inPlace = nullptr;
    std::shared_ptr<platform::ui::Menu> m_menu;
    bool m_editable = true;
    // The cell last clicked (row, column); -1 none.
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
    // The cell the in-place list edits.
    int m_editRow = -1;
    int m_editColumn = -1;
};

} // namespace tasks
