#pragma once

#include "controls/CDragFileHelper.h"
#include "controls/CSkinButton.h"
#include "controls/ControlIds.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QCursor>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace controls {

// Item states and the change record of an item's state, with their Windows values.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIF_STATE = 0x0008;
struct NMLISTVIEW
{
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
};

// Ellipsis mode bits: cut the start (1) or the end (2) of a text too wide for its cell; 4 keeps a
// file path's extension visible after the "...".
constexpr int kEllipsisStart = 1;
constexpr int kEllipsisEnd = 2;
constexpr int kEllipsisPath = 4;

// The text shown in a cell width wide for an ellipsis mode; measure gives a text's width. A text
// that fits, or mode 0, comes back unchanged.
QString ShortenCellText(const QString &text, int width, int mode, const std::function<int(const QString &)> &measure);

// A report list of coloured rows framed by lines, cell texts shortened with "..." by the ellipsis
// mode, the selected rows reordered by dragging them (scrolling by itself while the pointer is
// held above or below it), and notifications to its owner as WM_SKIN_LIST_CTRL_CMD: (0, 0) posted
// on a right click, (1, key) sent on every key release, (4, 0) posted after a reorder, (5, 0)
// posted after an item was inserted, deleted or changed, (6, NMLISTVIEW *) sent once an item's
// state has changed. The owner is the parent's window when the list is made. GUI thread only.
class CSkinListCtrl : public QTreeWidget, public platform::ui::Window
{
public:
    static constexpr UINT kAutoScrollTimer = listCtrl::kAutoScrollTimer;

    explicit CSkinListCtrl(QWidget *parent = nullptr);
    ~CSkinListCtrl() override;

    void SetOwner(platform::ui::Window *owner);
    // The owner while its window exists, else null.
    platform::ui::Window *GetOwner() const;

    // ---- items (the list view's own operations) ----
    int InsertColumn(int column, const QString &title, int width, Qt::Alignment align = Qt::AlignLeft);
    int GetColumnCount() const { return columnCount(); }
    // The new item's index, or -1.
    int InsertItem(int index, const QString &text);
    int GetItemCount() const { return topLevelItemCount(); }
    bool SetItemText(int item, int column, const QString &text);
    QString GetItemText(int item, int column) const;
    bool SetItemData(int item, std::uintptr_t data);
    std::uintptr_t GetItemData(int item) const;
    bool DeleteItem(int item);
    QRect GetItemRect(int item) const;
    // The item under a point of the client area (the rows' viewport), or -1.
    int HitTest(QPoint point) const;
    bool IsItemSelected(int item) const;
    int GetFocusedItem() const;

    // ---- the skinned list's operations ----
    void SetSelectedBkColor(COLORREF color) { m_selectedColor = color; }
    void SetBkColor(COLORREF color);
    void SetAlternateRows(bool on) { m_alternate = on; }
    void SetFont(const LOGFONTW &font, bool redraw = true);
    void SetGridColor(COLORREF color) { m_gridColor = color; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    virtual void SetItemHeight(int height);
    void SetCellMargins(int left, int right);
    // 1 accepted; 0 for bits 1 and 2 together (the mode stays).
    int SetEllipsisMode(int mode);
    int GetEllipsisMode() const { return m_ellipsisMode; }
    void GetSelectedItems(std::vector<int> &items, std::vector<std::uintptr_t> *data = nullptr) const;
    int GetSelectedCount() const;
    // Mode 1 focuses and selects, any other mode only focuses; the item is scrolled into view.
    // Nothing unless 0 <= index < the item count.
    void SelectItem(int index, int mode, bool clearOthers);
    void CopyItemTexts(int source, int target);
    // Deletes the items one by one, so that each deletion is notified.
    void RemoveAllItems();
    bool IsDragging() const { return m_dragging; }
    const std::vector<int> &GetDraggedItems() const { return m_draggedItems; }
    int GetAutoScrollDirection() const { return m_scrollDirection; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The row's picture (background, frame lines, cells); rect is the row's rectangle.
    void DrawItem(QPainter &dc, const QRect &rect, int item) const;

protected:
    // The row height the rows are laid out with; -1 keeps the style's own.
    virtual int MeasureItem() const { return m_itemHeight; }
    // A drag of the selected items begins (the pointer moved far enough from a press on one).
    virtual void OnBeginItemDrag();
    void SendOwner(WPARAM code, LPARAM lParam);
    void PostOwner(WPARAM code, LPARAM lParam);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const override;

    void OnLButtonDown(QPoint point);
    // True when the move started a drag (the press was on a selected item and the pointer left
    // the drag distance).
    bool DetectDrag(WPARAM flags, QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point);
    void StopDrag();
    void DrawCellText(QPainter &dc, const QRect &cell, const QString &text) const;

    void ApplyRowHeight();

private:
    class Delegate;
    void DropOn(int target);

    int m_itemHeight = -1;
    int m_leftInset = 16;
    int m_rightInset = 16;
    LOGFONTW m_cellFont;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_selectedColor = RGB(139, 176, 229);
    COLORREF m_backgroundColor = RGB(255, 255, 255);
    bool m_alternate = false;
    // No caller turns alternate rows on; a step darker than white.
    COLORREF m_alternateColor = RGB(240, 240, 240);
    COLORREF m_gridColor = RGB(255, 255, 255);
    int m_ellipsisMode = 0;
    bool m_dragging = false;
    std::vector<int> m_draggedItems;
    int m_textAlign = 0; // 0 left, 1 right, 2 centred
    QPoint m_lastMouse;
    int m_scrollDirection = 0; // 0 none, 1 up, 2 down
    int m_scrollStep = 0;
    std::optional<QPoint> m_pressPoint;
    // The owner is reached through its window's handle, so that a list outliving its owner (or
    // notified while both are torn down) never calls a destroyed object.
    platform::ui::WindowHandle m_owner;
    bool m_ownerKnown = false;
    bool m_cursorSet = false;
};

// The recovery dialog's list: a fixed row height, an "open" button over the selected row, and a
// backup file dragged out of the list to other programs. Its own codes go to the dialog holding
// it: (0, 1) posted when the open button is clicked, (2, 0) posted on a double click, (3, 0) and
// (4, 0) sent around a drag out. Every row's item data points to a record whose path the drag
// takes (SetDragPathOf). GUI thread only.
class CSkinListCtrlRecoverFiles : public CSkinListCtrl, public CDragFileHelper
{
public:
    static constexpr int kOpenButtonId = recoverList::kOpenButtonId;
    static constexpr int kOpenButtonBitmap = 507;

    explicit CSkinListCtrlRecoverFiles(QWidget *parent = nullptr);
    ~CSkinListCtrlRecoverFiles() override;

    void SetItemHeight(int height) override;
    // Row >= 0 shows the button at the row's right end (moved only when the row changes); -1
    // hides it and forgets the row.
    void ShowOpenButton(int row);
    int GetOpenButtonRow() const { return m_buttonRow; }
    CSkinButton &OpenButton() { return m_openButton; }
    // How the drag finds the file of an item's data.
    void SetDragPathOf(std::function<QString(std::uintptr_t)> pathOf) { m_pathOf = std::move(pathOf); }
    void DragFileOut(const QString &path);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int MeasureItem() const override { return m_rowHeight; }
    void OnBeginItemDrag() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    platform::ui::Window *Dialog() const;
    void SendDialog(WPARAM code, LPARAM lParam);
    void PostDialog(WPARAM code, LPARAM lParam);

    int m_rowHeight = 20;
    CSkinButton m_openButton;
    int m_buttonRow = -1;
    std::function<QString(std::uintptr_t)> m_pathOf;
};

} // namespace controls
