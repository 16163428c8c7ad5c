#pragma once

#include "tasks/JoinListRules.h"

#include <QTableView>

#include <memory>
#include <utility>
#include <vector>

namespace platform::ui {
class Menu;
}

namespace tasks {

// Codes the join list reports to its window (posted; wParam as noted).
namespace join_list_codes {
enum : int {
    kAddFiles = 7,
    kRowsDeleted = 16,
    kStartJoining = 17,
    kSelectionChanged = 18,
    kSetOutputName = 19,
    kExploreFolder = 20, // wParam 1 input, 0 output
    kSelectAll = 21,
    kOpenInEditor = 22, // wParam 1 the destination file, 0 the source file
};
} // namespace join_list_codes

// Commands of the list's context menu.
namespace join_list_ids {
enum : unsigned {
    kCmdAddFile = 33062,
    kCmdSetOutputName = 33090,
    kCmdDeleteSelected = 33063,
    kCmdClearList = 33066,
    kCmdStartJoining = 33075,
    kCmdSelectAll = 33101,
    kCmdInputFolder = 33094,
    kCmdOutputFolder = 33095,
    kCmdOpenFile = 33107,
    kCmdCopyName = 33092,
    kCmdMoveUp = 33064,
    kCmdMoveDown = 33065,
};
} // namespace join_list_ids

// The join list: one row per file to join, in joining order, with twenty columns of what the
// probe found. Each row owns its copy of the file's probe. Rows move by keys, menu and dragging
// one row onto another. GUI thread.
class CJoinListCtrl : public QTableView
{
    Q_OBJECT

public:
    explicit CJoinListCtrl(QWidget *parent = nullptr);
    ~CJoinListCtrl() override;

    // Columns, titles and widths.
    void InitList();
    void RetranslateTexts();

    // Appends a row holding its own copy of the probe; with `select` it is the only selected row.
    int AddRow(const CMediaTypeChecker &probe, bool select);
    int AddRow(JoinFileFacts facts, std::unique_ptr<CMediaTypeChecker> probe, bool select);

    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    QString GetItemText(int row, int column) const;
    const JoinRow &RowAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    std::vector<const JoinFileFacts *> Facts() const;
    std::vector<int> SelectedRows() const; // ascending
    void SelectRow(int row, bool clearOthers);
    void SelectAllRows();

    // Move the first selected row one place; false when it cannot move.
    bool MoveSelectedUp();
    bool MoveSelectedDown();
    // Drops row `dragged` onto row `target`; false when nothing moved.
    bool DropRow(int dragged, int target);
    void DeleteSelected();
    void DeleteAll();
    // 6 when the user confirmed and every row went, else 7.
    int ClearWithConfirmation();

    void SetDestFileName(const QString &text);
    QString GetDestFileName() const { return m_dest; }
    // 0 video, 1 audio, 2 subtitles; -1 (all) for another kind.
    int GetStreamChoice(int kind) const;
    bool HasVideo() const;

    // The cell (row, column) at a point of the viewport; column 0 is never hit. (-1, -1) for none.
    std::pair<int, int> HitTestCell(QPoint viewportPos) const;
    // Shows the context menu for the cell at the point and runs the chosen command.
    void ShowContextMenu(QPoint viewportPos);
    // The context menu as it would be shown for the remembered cell.
    std::shared_ptr<platform::ui::Menu> BuildContextMenu();
    void RunCommand(unsigned id);
    void CopyCellToClipboard();

signals:
    // A report to the window (see join_list_codes).
    void report(int code, int wParam);
    // The rows or their order changed here (keys, menu, dragging).
    void edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    class Model;
    void removeRow(int row);
    void rowsChanged();

    std::unique_ptr<Model> m_model;
    std::vector<JoinRow> m_rows;
    QString m_dest;
    JoinStreamChoices m_choices;
    std::pair<int, int> m_cell{-1, -1};
    int m_dragRow = -1;
    bool m_dragging = false;
    QPoint m_pressPos;
};

} // namespace tasks
