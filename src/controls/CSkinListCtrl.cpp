/*
 * Makes a Qt tree widget behave like a Windows report list whose rows can be dragged, and derives
 * from it a list that drags a file out instead. Left button events and moves over the viewport are
 * turned into window messages for WindowProc, which tracks presses, drags and auto-scrolling.
 * Model and selection signals become messages to the owner. Painting bypasses the delegate:
 * drawRow leads to DrawItem, which shortens and draws each cell. The drag state is shared by the
 * mouse handlers and the model signals, so a drag has to be stopped before its rows are moved.
 */
#include "controls/CSkinListCtrl.h"

#include "controls/SkinArt.h"
#include "core/RegisteredMessages.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Keyboard.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace controls {

using namespace platform::ui;

namespace {

// Item data is kept under this role in column 0 of each row, apart from the cell's text.
constexpr int kDataRole = Qt::UserRole + 1;

} // namespace

// Cuts characters from one end until the text fits. With mode 6 (end and path) "/a/report.docx"
// splits into the body "/a/report." and the suffix "docx"; the first cut gives "/a/rep...docx".
// With mode 5 (start and path) it gives "...eport.docx". Further characters go one at a time from
// the same end of the body, and the suffix is never cut.
QString ShortenCellText(const QString &text, int width, int mode, const std::function<int(const QString &)> &measure)
{
    if (mode == 0 || measure(text) <= width)
        return text;
    QString body = text;
    QString suffix;
    if (mode & kEllipsisPath) {
        const qsizetype nameStart = text.lastIndexOf(u'/') + 1;
        const qsizetype dot = text.lastIndexOf(u'.');
        // A dot counts only inside the file name: in "/a.b/file" the name starts at 5 and the last
        // dot is at 2, so there is no suffix. Without a slash the name starts at 0, and without a
        // dot the -1 fails the test.
        if (dot >= nameStart) {
            suffix = text.mid(dot + 1);
            body = text.left(dot + 1);
        }
    }
    // Any mode without the end bit cuts the start, mode 4 alone included.
    const bool cutEnd = (mode & kEllipsisEnd) != 0;
    const auto cut = [&](qsizetype n) {
        n = std::min(n, body.size());
        if (cutEnd)
            body.chop(n);
        else
            body.remove(0, n);
    };
    const QString ellipsis = QStringLiteral("...");
    const auto build = [&] { return cutEnd ? body + ellipsis + suffix : ellipsis + body + suffix; };
    // The text is known to be too wide, so three characters make room for the dots and a fourth
    // makes the result shorter than the original.
    cut(ellipsis.size() + 1);
    QString shown = build();
    // Once the body is used up, the dots and the suffix come back even if they are still too wide;
    // the clip in DrawCellText then cuts them off.
    while (!body.isEmpty() && measure(shown) > width) {
        cut(1);
        shown = build();
    }
    return shown;
}

// Supplies only the row height; the rows are painted by drawRow. A height of 0 or less from
// MeasureItem leaves the style's height in place.
class CSkinListCtrl::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(CSkinListCtrl *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int height = m_list->MeasureItem();
        if (height > 0)
            size.setHeight(height);
        return size;
    }

private:
    CSkinListCtrl *m_list;
};

CSkinListCtrl::CSkinListCtrl(QWidget *parent) : QTreeWidget(parent)
{
    m_cellFont = MakeLogFont(QStringLiteral("Verdana"), -11);
    m_cellFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    setFont(FontFromLogFont(m_cellFont));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list never shows a horizontal bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new Delegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    // Columns come only from InsertColumn.
    setColumnCount(0);
    // Mouse events go to the viewport and not to the list itself. The filter installed last runs
    // first, so this one sees them before the scroll area's own handling.
    viewport()->installEventFilter(this);
    // A parent that has no window yet leaves the owner open, and GetOwner looks for it again
    // later.
    if (Window *owner = parent ? Window::FromWidget(parent) : nullptr)
        SetOwner(owner);

    QAbstractItemModel *items = model();
    const auto changed = [this] { PostOwner(listCtrl::kItemsChanged, 0); };
    // Rows inserted or deleted under a running drag would make its row numbers name other rows:
    // that drag ends without a drop.
    const auto rowsMoved = [this] {
        if (m_dragging) {
            StopDrag();
            m_draggedItems.clear();
        }
        PostOwner(listCtrl::kItemsChanged, 0);
    };
    QObject::connect(items, &QAbstractItemModel::rowsInserted, this, rowsMoved);
    QObject::connect(items, &QAbstractItemModel::rowsRemoved, this, rowsMoved);
    QObject::connect(items, &QAbstractItemModel::dataChanged, this, changed);
    // The owner hears of a state change once the selection holds it, so that it reads the new one.
    QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this](const QItemSelection &selected, const QItemSelection &deselected) {
                         const auto tell = [this](const QItemSelection &range, UINT newState, UINT oldState) {
                             for (const QModelIndex &index : range.indexes()) {
                                 // Selecting a row selects all of its cells, so the range holds
                                 // one index per column. Counting column 0 alone gives one
                                 // notification per row.
                                 if (index.column() != 0)
                                     continue;
                                 NMLISTVIEW change;
                                 change.hdr.hwndFrom = GetSafeHwnd().value();
                                 change.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
                                 change.iItem = index.row();
                                 change.uNewState = newState;
                                 change.uOldState = oldState;
                                 change.uChanged = LVIF_STATE;
                                 // Sent and not posted: the record lives on this stack frame and
                                 // is gone once the call returns.
                                 SendOwner(listCtrl::kItemStateChanged, reinterpret_cast<LPARAM>(&change));
                             }
                         };
                         // Deselected rows are told first, so that an owner tracking a single
                         // selection ends with the newly selected row.
                         tell(deselected, 0, LVIS_SELECTED);
                         tell(selected, LVIS_SELECTED, 0);
                         PostOwner(listCtrl::kItemsChanged, 0);
                     });
    Attach(this);
}

CSkinListCtrl::~CSkinListCtrl()
{
    // The rows deleted with the view are no news for the owner.
    QObject::disconnect(model(), nullptr, this, nullptr);
    QObject::disconnect(selectionModel(), nullptr, this, nullptr);
}

// Qt adds columns only at the end through setColumnCount, so the titles, alignments and widths are
// collected, the new one is put in its place, and all are written back. Headings A and B with X
// inserted at 1 become A, X, B. A position out of range is clamped, and the position really used
// is returned.
int CSkinListCtrl::InsertColumn(int column, const QString &title, int width, Qt::Alignment align)
{
    const int count = columnCount();
    column = std::clamp(column, 0, count);
    QTreeWidgetItem *head = headerItem();
    QStringList titles;
    std::vector<Qt::Alignment> aligns;
    for (int c = 0; c < count; ++c) {
        titles << head->text(c);
        aligns.push_back(Qt::Alignment(head->textAlignment(c)));
    }
    std::vector<int> widths;
    for (int c = 0; c < count; ++c)
        widths.push_back(columnWidth(c));
    titles.insert(column, title);
    aligns.insert(aligns.begin() + column, align);
    widths.insert(widths.begin() + column, width);
    setColumnCount(count + 1);
    setHeaderLabels(titles);
    for (int c = 0; c <= count; ++c) {
        head->setTextAlignment(c, aligns[static_cast<std::size_t>(c)] | Qt::AlignVCenter);
        setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    }
    return column;
}

int CSkinListCtrl::InsertItem(int index, const QString &text)
{
    index = std::clamp(index, 0, topLevelItemCount());
    // Text and data are set before the item joins the tree: a loose item has no model to signal,
    // so the owner gets one change message for the insertion and none for the fields. The tree
    // owns the item from insertTopLevelItem on.
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(0));
    insertTopLevelItem(index, item);
    return index;
}

bool CSkinListCtrl::SetItemText(int item, int column, const QString &text)
{
    QTreeWidgetItem *row = topLevelItem(item);
    // A row item would accept a column past the last one and keep a text that no cell shows, so
    // the column is checked here.
    if (!row || column < 0 || column >= columnCount())
        return false;
    row->setText(column, text);
    return true;
}

QString CSkinListCtrl::GetItemText(int item, int column) const
{
    const QTreeWidgetItem *row = topLevelItem(item);
    return row ? row->text(column) : QString();
}

bool CSkinListCtrl::SetItemData(int item, std::uintptr_t data)
{
    QTreeWidgetItem *row = topLevelItem(item);
    if (!row)
        return false;
    row->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

// Returns 0 for a missing row as well as for a row whose data was never set, so 0 cannot tell the
// two apart.
std::uintptr_t CSkinListCtrl::GetItemData(int item) const
{
    const QTreeWidgetItem *row = topLevelItem(item);
    return row ? static_cast<std::uintptr_t>(row->data(0, kDataRole).toULongLong()) : 0;
}

bool CSkinListCtrl::DeleteItem(int item)
{
    if (item < 0 || item >= topLevelItemCount())
        return false;
    // Taking the item out hands its ownership to this line, and its removal signal reaches the
    // owner. Item data is only a number here: whatever it may point to is not freed.
    delete takeTopLevelItem(item);
    return true;
}

QRect CSkinListCtrl::GetItemRect(int item) const
{
    const QTreeWidgetItem *row = topLevelItem(item);
    if (!row)
        return QRect();
    QRect rect = visualItemRect(row);
    rect.setLeft(0);
    // Widened to the viewport's edge when the columns end earlier. The right edge is inclusive: a
    // viewport 300 wide gives 299.
    rect.setRight(std::max(rect.right(), viewport()->width() - 1));
    return rect;
}

int CSkinListCtrl::HitTest(QPoint point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

bool CSkinListCtrl::IsItemSelected(int item) const
{
    const QTreeWidgetItem *row = topLevelItem(item);
    return row && row->isSelected();
}

int CSkinListCtrl::GetFocusedItem() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void CSkinListCtrl::SetBkColor(COLORREF color)
{
    m_backgroundColor = color;
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, ColorFromRef(color));
    viewport()->setPalette(p);
}

void CSkinListCtrl::SetFont(const LOGFONTW &font, bool redraw)
{
    m_cellFont = font;
    setFont(FontFromLogFont(font));
    if (redraw)
        viewport()->update();
}

void CSkinListCtrl::SetItemHeight(int height)
{
    m_itemHeight = height;
    ApplyRowHeight();
}

void CSkinListCtrl::ApplyRowHeight()
{
    // Uniform rows cache their height: lay the rows out again.
    doItemsLayout();
    viewport()->update();
}

void CSkinListCtrl::SetCellMargins(int left, int right)
{
    m_leftInset = left;
    m_rightInset = right;
}

int CSkinListCtrl::SetEllipsisMode(int mode)
{
    // Modes 3 and 7 are refused because a text is cut at one end only; 5 and 6 are accepted.
    if ((mode & kEllipsisStart) && (mode & kEllipsisEnd))
        return 0;
    m_ellipsisMode = mode;
    return 1;
}

// The rows come out in ascending order, which DropOn relies on, and data, when asked for, runs
// parallel to items.
void CSkinListCtrl::GetSelectedItems(std::vector<int> &items, std::vector<std::uintptr_t> *data) const
{
    items.clear();
    if (data)
        data->clear();
    for (int r = 0; r < topLevelItemCount(); ++r) {
        if (!topLevelItem(r)->isSelected())
            continue;
        items.push_back(r);
        if (data)
            data->push_back(GetItemData(r));
    }
}

int CSkinListCtrl::GetSelectedCount() const
{
    std::vector<int> items;
    GetSelectedItems(items);
    return static_cast<int>(items.size());
}

void CSkinListCtrl::SelectItem(int index, int mode, bool clearOthers)
{
    // The item count itself names no item.
    if (index < 0 || index >= topLevelItemCount())
        return;
    QItemSelectionModel *selection = selectionModel();
    const QModelIndex target = model()->index(index, 0);
    // This also deselects the target if it was selected, so the owner then hears of its
    // deselection before its new selection.
    if (clearOthers)
        selection->clearSelection();
    // The state bits are set as a whole: any mode but 1 leaves the item focused and not selected.
    selection->select(target, (mode == 1 ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                  QItemSelectionModel::Rows);
    // NoUpdate moves the focus alone and leaves the selection just set untouched.
    selection->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    scrollTo(target, QAbstractItemView::EnsureVisible);
}

void CSkinListCtrl::CopyItemTexts(int source, int target)
{
    for (int c = 0; c < columnCount(); ++c)
        SetItemText(target, c, GetItemText(source, c));
}

// QTreeWidget::clear would reset the model, and the constructor connects nothing to a reset, so
// the owner would not hear of the removed rows.
void CSkinListCtrl::RemoveAllItems()
{
    for (int n = topLevelItemCount(); n > 0; --n)
        DeleteItem(0);
}

// A null owner also clears m_ownerKnown, so the next GetOwner falls back to the parent's window.
void CSkinListCtrl::SetOwner(Window *owner)
{
    m_owner = owner ? owner->GetSafeHwnd() : WindowHandle();
    m_ownerKnown = owner != nullptr;
}

Window *CSkinListCtrl::GetOwner() const
{
    // The lookup is repeated on each call until the parent has a window, then kept; the const_cast
    // is there to store it from a const method.
    if (!m_ownerKnown && parentWidget())
        const_cast<CSkinListCtrl *>(this)->SetOwner(Window::FromWidget(parentWidget()));
    return m_owner.window();
}

void CSkinListCtrl::SendOwner(WPARAM code, LPARAM lParam)
{
    if (Window *owner = GetOwner())
        owner->SendMessage(WM_SKIN_LIST_CTRL_CMD, code, lParam);
}

// Delivered after the caller has returned, so lParam must not point to a local; the callers here
// pass 0.
void CSkinListCtrl::PostOwner(WPARAM code, LPARAM lParam)
{
    if (Window *owner = GetOwner())
        owner->PostMessage(WM_SKIN_LIST_CTRL_CMD, code, lParam);
}

bool CSkinListCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != viewport())
        return QTreeWidget::eventFilter(watched, event);
    UINT message = 0;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        message = WM_LBUTTONDOWN;
        break;
    case QEvent::MouseButtonRelease:
        message = WM_LBUTTONUP;
        break;
    case QEvent::MouseButtonDblClick:
        message = WM_LBUTTONDBLCLK;
        break;
    case QEvent::MouseMove:
        message = WM_MOUSEMOVE;
        break;
    default:
        return QTreeWidget::eventFilter(watched, event);
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    // A move has no button of its own, so the test spares it. Events of other buttons go straight
    // on to the rows without a message.
    if (message != WM_MOUSEMOVE && mouse->button() != Qt::LeftButton)
        return false;
    WPARAM flags = 0;
    if (mouse->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (mouse->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (mouse->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    const QPoint p = mouse->position().toPoint();
    // The rows' own handling runs only when the window procedure asks for it.
    return !DeliverInput(message, flags, MAKEPOINTLPARAM(p.x(), p.y()));
}

// Handles the messages made by eventFilter along with timer, key and context menu ones. A case
// that returns 0 keeps the message from Window::WindowProc, which is how a running drag holds back
// the rows' own mouse handling; a case that breaks passes it on.
LRESULT CSkinListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The macros unpack signed values: a pointer dragged above the viewport has a negative y.
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(point);
        break;
    case WM_MOUSEMOVE:
        // Comes before OnMouseMove so that the move which starts a drag already counts for
        // scrolling. What follows tests m_dragging and not the result, since OnBeginItemDrag may
        // decline.
        DetectDrag(wParam, point);
        OnMouseMove(point);
        // A running drag keeps the selection as it is.
        if (m_dragging)
            return 0;
        break;
    case WM_LBUTTONUP:
        // Forgotten on every release, so that a later move is not measured from an old press.
        m_pressPoint.reset();
        if (m_dragging) {
            OnLButtonUp(point);
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kAutoScrollTimer) {
            QScrollBar *bar = verticalScrollBar();
            // Rows scroll by pixel, so the step is in pixels: a pointer 15 above the list moves
            // the rows by 15 per tick. The scroll bar itself stops at its ends.
            bar->setValue(bar->value() + (m_scrollDirection == 1 ? -m_scrollStep : m_scrollStep));
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        PostOwner(listCtrl::kRightClick, 0);
        return 0;
    case WM_KEYUP:
        SendOwner(listCtrl::kKeyUp, wParam);
        break;
    default:
        break;
    }
    return Window::WindowProc(message, wParam, lParam);
}

void CSkinListCtrl::OnLButtonDown(QPoint point)
{
    m_pressPoint = point;
}

bool CSkinListCtrl::DetectDrag(WPARAM flags, QPoint point)
{
    if (m_dragging || !m_pressPoint || !(flags & MK_LBUTTON) ||
        (point - *m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return false;
    // The row under the press counts, not the one the pointer has reached by now. Its selection is
    // read only at this point, after the press has had its effect on the rows.
    const int row = HitTest(*m_pressPoint);
    // Cleared before the drag begins, so one press gives one attempt. The derived list does not
    // set m_dragging, so there this is what keeps further moves from starting a second drag.
    m_pressPoint.reset();
    if (row < 0 || !IsItemSelected(row))
        return false;
    OnBeginItemDrag();
    return true;
}

void CSkinListCtrl::OnBeginItemDrag()
{
    GetSelectedItems(m_draggedItems);
    if (m_draggedItems.empty())
        return;
    m_dragging = true;
    const QImage cursor = LoadSkinBitmap(104, "CSkinListCtrl");
    // Without the picture the drag runs on with the usual cursor. m_cursorSet lets StopDrag undo
    // only a cursor that was set here.
    if (!cursor.isNull()) {
        viewport()->setCursor(QCursor(QPixmap::fromImage(cursor), 0, 0));
        m_cursorSet = true;
    }
}

void CSkinListCtrl::OnMouseMove(QPoint point)
{
    if (point == m_lastMouse)
        return;
    m_lastMouse = point;
    if (!m_dragging)
        return;
    const int y = viewport()->mapToGlobal(point).y();
    // The limits are those of the whole list with its header, while the point belongs to the
    // viewport, so both are compared in screen coordinates. A pointer over the header therefore
    // does not scroll.
    const int top = mapToGlobal(QPoint(0, 0)).y();
    const int bottom = top + height();
    int direction = 0;
    if (y < top) {
        direction = 1;
        m_scrollStep = top - y;
    } else if (y > bottom) {
        direction = 2;
        m_scrollStep = y - bottom;
    }
    if (direction == 0) {
        // The timer is started only when the direction changes: restarting it at each move would
        // put off the next tick for as long as the pointer keeps moving. The step is still
        // refreshed by every move outside.
        KillTimer(kAutoScrollTimer);
    } else if (direction != m_scrollDirection) {
        SetTimer(kAutoScrollTimer, 100);
    }
    m_scrollDirection = direction;
}

// Leaves m_draggedItems as it is; the callers clear it or take it over.
void CSkinListCtrl::StopDrag()
{
    KillTimer(kAutoScrollTimer);
    m_scrollDirection = 0;
    m_dragging = false;
    if (m_cursorSet) {
        viewport()->unsetCursor();
        m_cursorSet = false;
    }
}

void CSkinListCtrl::OnLButtonUp(QPoint point)
{
    // Must come before the drop. DropOn removes and inserts rows, and the handler of those signals
    // clears m_draggedItems if m_dragging is still set, while DropOn is reading it.
    StopDrag();
    const int target = HitTest(point);
    std::vector<int> dragged;
    dragged.swap(m_draggedItems);
    // A release outside the rows, or on one of the dragged rows, moves nothing and leaves no
    // dragged items behind.
    if (target < 0 || dragged.empty() || std::find(dragged.begin(), dragged.end(), target) != dragged.end())
        return;
    m_draggedItems = std::move(dragged);
    DropOn(target);
    m_draggedItems.clear();
}

// Rows A B C D E with 0 and 2 dragged onto 3: the first dragged row lies above the target, so
// insertAt is 4. Of the rows 0 to 3, B and D stay, so before is 2, and the result is B D A C E.
// Row 3 dragged onto 1 gives A D B C E. The first dragged row alone decides the side, even when
// others lie beyond the target.
void CSkinListCtrl::DropOn(int target)
{
    // The rows go after the target when they come from above it, else before it; each row takes
    // its texts and its item data along, so that an owner sees its data neither copied nor freed.
    const int insertAt = m_draggedItems.front() < target ? target + 1 : target;
    int before = 0;
    for (int r = 0; r < insertAt; ++r)
        if (std::find(m_draggedItems.begin(), m_draggedItems.end(), r) == m_draggedItems.end())
            ++before;
    std::vector<QTreeWidgetItem *> moving;
    // Taken from the highest row down, so that the remaining numbers stay valid; putting each at
    // the front restores the ascending order. The taken items belong to this method until they are
    // inserted again.
    for (auto it = m_draggedItems.rbegin(); it != m_draggedItems.rend(); ++it)
        moving.insert(moving.begin(), takeTopLevelItem(*it));
    for (std::size_t k = 0; k < moving.size(); ++k)
        insertTopLevelItem(before + static_cast<int>(k), moving[k]);
    // Rows lose their selection when taken out of the model, so it is set again; the last moved
    // row ends up with the focus.
    QItemSelectionModel *selection = selectionModel();
    for (std::size_t k = 0; k < moving.size(); ++k) {
        const QModelIndex index = model()->index(before + static_cast<int>(k), 0);
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    // Posted behind the change messages that the removals and insertions have caused.
    PostOwner(listCtrl::kReordered, 0);
}

// Replaces the tree's row painting completely, so neither the delegate nor the style draws a
// selection or focus mark. The rectangle is widened so that the row colour also fills the space
// right of the last column.
void CSkinListCtrl::drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const
{
    QRect rect = options.rect;
    rect.setLeft(0);
    rect.setRight(std::max(rect.right(), viewport()->width() - 1));
    DrawItem(*painter, rect, index.row());
}

void CSkinListCtrl::DrawItem(QPainter &dc, const QRect &itemRect, int item) const
{
    // One pixel more at the bottom lets this row's lower line coincide with the upper line of the
    // next.
    const QRect rect = itemRect.adjusted(0, 0, 0, 1);
    COLORREF background = m_backgroundColor;
    if (m_alternate && item % 2 == 1)
        background = m_alternateColor;
    if (IsItemSelected(item))
        background = m_selectedColor;
    dc.save();
    dc.fillRect(rect, ColorFromRef(background));
    dc.setPen(ColorFromRef(m_gridColor));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(rect.adjusted(0, 0, -1, -1));
    if (topLevelItemCount() > 0) {
        const QHeaderView *head = header();
        for (int visual = 0; visual < head->count(); ++visual) {
            // Positions come from the header, so moved, resized and horizontally scrolled columns
            // are drawn under their headings.
            const int column = head->logicalIndex(visual);
            if (head->isSectionHidden(column))
                continue;
            const int x = head->sectionViewportPosition(column);
            const int width = head->sectionSize(column);
            // Both corners are inclusive, hence the -1: a column at x 0 and 100 wide with insets
            // of 16 runs from 16 to 83, which is 68 pixels.
            const QRect cell(QPoint(x + m_leftInset, rect.top() + 1), QPoint(x + width - m_rightInset - 1, rect.bottom()));
            DrawCellText(dc, cell, GetItemText(item, column));
        }
    }
    dc.restore();
}

void CSkinListCtrl::DrawCellText(QPainter &dc, const QRect &cell, const QString &text) const
{
    // A column no wider than its two insets has no room for text: 32 pixels with insets of 16 give
    // a width of 0.
    if (cell.width() <= 0)
        return;
    const QFont font = FontFromLogFont(m_cellFont);
    // Measured with the font that draws the text, or the shortened text would not match the cell.
    const QFontMetrics metrics(font);
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    flags |= m_textAlign == 1 ? Qt::AlignRight : m_textAlign == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    const QString shown = ShortenCellText(text, cell.width(), m_ellipsisMode,
                                          [&metrics](const QString &t) { return metrics.horizontalAdvance(t); });
    dc.save();
    dc.setFont(font);
    dc.setPen(ColorFromRef(m_textColor));
    dc.setClipRect(cell);
    dc.drawText(cell, flags, shown);
    dc.restore();
}

// ---- the recovery list ----

CSkinListCtrlRecoverFiles::CSkinListCtrlRecoverFiles(QWidget *parent)
    : CSkinListCtrl(parent), CDragFileHelper(this), m_openButton(viewport())
{
    // The bitmap comes first because the size given to Create is read from its frame.
    m_openButton.SetBitmap(kOpenButtonBitmap, true);
    m_openButton.Create(QString(), QRect(0, 0, m_openButton.FrameWidth(), m_openButton.FrameHeight()), kOpenButtonId,
                        false);
    // MeasureItem resolves to this class only now that the base is built, so the rows are laid out
    // anew with m_rowHeight.
    ApplyRowHeight();
}

void CSkinListCtrlRecoverFiles::scrollContentsBy(int dx, int dy)
{
    CSkinListCtrl::scrollContentsBy(dx, dy);
    // The button stays on its row while the rows scroll.
    const int row = m_buttonRow;
    if (row >= 0) {
        // ShowOpenButton moves the button only for a new row, so the row is forgotten first to
        // force a new position.
        m_buttonRow = -1;
        ShowOpenButton(row);
    }
}

// The button is a member and is destroyed before the base deletes the viewport, its parent, which
// thus no longer has it as a child to delete.
CSkinListCtrlRecoverFiles::~CSkinListCtrlRecoverFiles() = default;

void CSkinListCtrlRecoverFiles::SetItemHeight(int height)
{
    // Kept in this class's own field, the one its MeasureItem returns; the base's height plays no
    // part here.
    m_rowHeight = height;
    ApplyRowHeight();
}

void CSkinListCtrlRecoverFiles::ShowOpenButton(int row)
{
    if (row < 0 || row >= GetItemCount()) {
        m_openButton.setVisible(false);
        m_buttonRow = -1;
        return;
    }
    if (row != m_buttonRow) {
        m_buttonRow = row;
        // The row's visible right end: a column wider than the rows' area would hide the button.
        QRect bounds = GetItemRect(row);
        bounds.setRight(std::min(bounds.right(), viewport()->width() - 1));
        // Leaves one pixel free at the right: in a viewport 300 wide a 60 pixel button starts at
        // 239 and ends at 298.
        m_openButton.move(bounds.right() + 1 - m_openButton.width() - 1, bounds.top() + 2);
    }
    m_openButton.setVisible(true);
}

// Climbs the parents to the nearest dialog, as the list may sit inside a panel; without one the
// owner gets the messages.
platform::ui::Window *CSkinListCtrlRecoverFiles::Dialog() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = dynamic_cast<platform::ui::Dialog *>(Window::FromWidget(w)))
            return dialog;
    return GetOwner();
}

void CSkinListCtrlRecoverFiles::SendDialog(WPARAM code, LPARAM lParam)
{
    if (Window *dialog = Dialog())
        dialog->SendMessage(WM_SKIN_LIST_CTRL_CMD, code, lParam);
}

void CSkinListCtrlRecoverFiles::PostDialog(WPARAM code, LPARAM lParam)
{
    if (Window *dialog = Dialog())
        dialog->PostMessage(WM_SKIN_LIST_CTRL_CMD, code, lParam);
}

// Presses and releases still go to the base, which keeps the press point that DetectDrag needs.
// Moves end here, so holding the button down does not extend the selection.
LRESULT CSkinListCtrlRecoverFiles::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kOpenButtonId) {
            PostDialog(recoverList::kOpenClicked, 1);
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        PostDialog(recoverList::kDoubleClick, 0);
        return 0;
    case WM_MOUSEMOVE:
        // Only a drag out: no reorder and no auto-scroll here.
        DetectDrag(wParam, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    default:
        break;
    }
    return CSkinListCtrl::WindowProc(message, wParam, lParam);
}

// Drags only the file of the first selected row, however many are selected, and leaves m_dragging
// false, so the base's reorder never begins. Without a path function nothing happens.
void CSkinListCtrlRecoverFiles::OnBeginItemDrag()
{
    std::vector<int> items;
    std::vector<std::uintptr_t> data;
    GetSelectedItems(items, &data);
    if (items.empty() || !m_pathOf)
        return;
    DragFileOut(m_pathOf(data.front()));
}

void CSkinListCtrlRecoverFiles::DragFileOut(const QString &path)
{
    if (path.isEmpty())
        return;
    // Both notices are sent, not posted, so the dialog has handled the first before DragFile
    // starts. The second follows whatever the outcome of the drag.
    SendDialog(recoverList::kDragStarting, 0);
    DragFile(path, DROPEFFECT_COPY);
    SendDialog(recoverList::kDragDone, 0);
}

} // namespace controls
