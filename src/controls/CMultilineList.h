#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Window.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class QHeaderView;
class QScrollBar;
class QStandardItemModel;

namespace controls {

// A grid whose cells hold text of one or more lines (explicit line breaks only); each row is as
// tall as its tallest cell. A header with draggable dividers (101), its own vertical (102) and
// horizontal (103) scroll bars, a focus row and a multi-row selection of distinct rows in the order
// they were added. Every left press posts WM_COMMAND (id, 1) to the parent. Paints through one
// image buffer of the window's size. GUI thread only.
class CMultilineList : public QWidget, public platform::ui::Window
{
public:
    static constexpr int kHeaderId = multilineList::kHeaderId;
    static constexpr int kVScrollId = multilineList::kVScrollId;
    static constexpr int kHScrollId = multilineList::kHScrollId;
    static constexpr int kBlankRows = 100;

    explicit CMultilineList(QWidget *parent = nullptr);
    ~CMultilineList() override;

    void SetSize(int columns, int rows);
    void GetSize(int &columns, int &rows) const;
    void SetColumnTitle(int column, const QString &text);
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // False for a cell outside the grid's size (nothing stored).
    bool SetItemText(int column, int row, const QString &text);
    QString GetItemText(int column, int row) const;
    void SetItemData(int row, std::uint32_t data);
    std::uint32_t GetItemData(int row) const;
    int GetFocusedRow() const { return m_focus; }
    void SetFocusedRow(int row);
    void GetFocusedCell(int *row, int *column) const;
    int GetSelectedCount() const { return static_cast<int>(m_selection.size()); }
    const std::vector<int> &GetSelection() const { return m_selection; }
    void SelectAll();
    void DeleteRow(int row);
    QRect GetCellRect(int column, int row);
    void EnsureRowVisible(int row);
    int RowFromPoint(QPoint point);
    int ColumnFromPoint(QPoint point) const;
    QRect GetDataRect() const;
    int GetRowHeight(int row);
    int GetVerticalOffset() const { return m_vOffset; }
    int GetHorizontalOffset() const { return m_hOffset; }
    bool IsCtrlDown() const;
    bool IsShiftDown() const;
    QHeaderView *Header() const { return m_header; }
    QScrollBar *VerticalBar() const { return m_vBar; }
    QScrollBar *HorizontalBar() const { return m_hBar; }

    void OnVScroll(std::uint16_t code, int position);
    void OnHScroll(std::uint16_t code, int position);
    void OnKeyDown(UINT vk);

    // A cell's text as drawn width wide: every line too wide for it ends in an ellipsis.
    static QString ElideLines(const QString &text, const QFontMetrics &metrics, int width);

    bool PreTranslateMessage(platform::ui::Msg &msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Column
    {
        int width = 100;
        QString title = QStringLiteral(" ");
    };
    struct Cell
    {
        QString text;
        std::uint32_t data = 0;
    };

    void RecalcRowHeights();
    void InvalidateHeight(int row);
    void InvalidateAllHeights();
    int MeasureText(const QString &text) const;
    void LayoutChildren();
    void UpdateScrollBars();
    void DrawRows(QPainter &dc, const QRect &data);
    void OnLButtonDown(WPARAM flags, QPoint point);
    void MoveFocus(int step);
    void OnHeaderTrack(int column, int width, bool end);
    int TotalHeight();
    int TotalWidth() const;
    int FirstVisibleRow();
    void Select(int row);

    bool m_ctrlHeld = false;
    bool m_shiftHeld = false;
    int m_focus = -1;
    std::vector<int> m_selection;
    int m_vOffset = 0;
    int m_hOffset = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::map<int, Column> m_columnTable;
    std::map<std::pair<int, int>, Cell> m_cells;
    std::vector<int> m_heights; // per row, -1 until measured
    std::vector<int> m_unmeasured; // rows set to -1 since the last measure
    bool m_measureAll = true;
    long long m_totalHeight = 0; // sum of the measured rows
    QImage m_buffer;
    QHeaderView *m_header = nullptr;
    QStandardItemModel *m_headerModel = nullptr;
    QScrollBar *m_vBar = nullptr;
    QScrollBar *m_hBar = nullptr;
    QFont m_font;
    int m_clickedColumn = -1;
    bool m_updating = false;
};

} // namespace controls
