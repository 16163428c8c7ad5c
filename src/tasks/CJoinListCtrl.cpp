/*
 * Shows the files to join as a table and lets the user select, reorder and remove them. The rows
 * live in m_rows; the inner model keeps only the titles and asks the list for a cell's text when
 * the view wants it, so changes to the rows must be announced through the model. Keys, drags and
 * menu commands end in the same few row operations, which emit edited() after a change, while work
 * for the window goes out as report(). The context menu is built from m_cell, so the hit test has
 * to run before it.
 */
#include "tasks/CJoinListCtrl.h"

#include "core/InterfaceLanguage.h"
#include "media/CMediaTypeChecker.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowHandle.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

namespace tasks {

using platform::ui::Menu;

namespace {

// Odd counts from zero: rows 1, 3 and 5 are striped, which the user sees as the second, fourth and
// sixth.
const QColor kJoinOddRowColour(231, 239, 254);
// The pale stripe takes the dark text of a light list.
const QColor kJoinOddRowText(0, 0, 0);
// The skin's selected rows, the same whether the list has the focus or not.
const QColor kJoinSelectedRow(70, 70, 70);
const QColor kJoinSelectedText(242, 242, 242);

QString joinText(const char *key, const char *defaultText)
{
    return GetLocalizedString(key, defaultText);
}

} // namespace

// The row count is read live from the list, so a change to the number of rows must fall between
// the matching begin and end calls. Otherwise the view keeps indexes for rows that are gone or
// misses new ones.
class CJoinListCtrl::Model final : public QAbstractTableModel
{
public:
    explicit Model(CJoinListCtrl &list) : m_list(list) {}

    // A valid parent means a cell is asked for children; a flat table has none.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_list.GetItemCount(); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : kJoinColumnCount; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_list.GetItemCount())
            return {};
        // The tooltip repeats the cell text, so a text cut off by a narrow column can still be
        // read in full.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_list.GetItemText(index.row(), index.column());
        if (role == Qt::BackgroundRole && index.row() % 2 == 1)
            return kJoinOddRowColour;
        if (role == Qt::ForegroundRole && index.row() % 2 == 1)
            return kJoinOddRowText;
        if (role == Qt::TextAlignmentRole)
            return QVariant(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The titles are empty until setTitles() runs, so the size check also covers a header
        // painted before InitList().
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
            return {};
        return m_titles[section];
    }
    void setTitles(const QStringList &titles)
    {
        m_titles = titles;
        emit headerDataChanged(Qt::Horizontal, 0, kJoinColumnCount - 1);
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // First and last row are both inclusive, so passing the row twice announces exactly one.
    void beginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void endRemove() { endRemoveRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

private:
    CJoinListCtrl &m_list;
    QStringList m_titles;
};

// The model only stores the reference to the list here. The first calls back into the list come
// from setModel() in the body, when m_rows is already constructed.
CJoinListCtrl::CJoinListCtrl(QWidget *parent) : QTableView(parent), m_model(std::make_unique<Model>(*this))
{
    setModel(m_model.get());
    // The 8-point dialog font: the column widths are made for it.
    const QFont dialogFont = platform::ui::FontFromLogFont(platform::ui::MakeLogFont(QStringLiteral("Arial"), -11));
    setFont(dialogFont);
    // The header keeps the platform's header font unless told.
    horizontalHeader()->setFont(dialogFont);
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, kJoinSelectedRow);
        colours.setColor(group, QPalette::HighlightedText, kJoinSelectedText);
    }
    setPalette(colours);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    // Moving a header section changes only the visual order. Logical column numbers stay the same,
    // so tests such as "column 2" still hold after the user rearranges the columns.
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The selection model is created by setModel(), so this connection has to follow it; another
    // setModel() call would leave the connection on the old selection model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit report(join_list_codes::kSelectionChanged, 0); });
}

CJoinListCtrl::~CJoinListCtrl()
{
    // The model is a member and dies before the QTableView base does, so the view lets go of it
    // first.
    setModel(nullptr);
}

void CJoinListCtrl::InitList()
{
    m_model->setTitles(JoinColumnTitles());
    for (int c = 0; c < kJoinColumnCount; ++c)
        setColumnWidth(c, JoinColumnAt(c).width);
}

void CJoinListCtrl::RetranslateTexts()
{
    // Titles are stored and must be fetched again, while cell texts are worked out on each paint,
    // so a repaint is enough for them.
    m_model->setTitles(JoinColumnTitles());
    viewport()->update();
}

int CJoinListCtrl::AddRow(const CMediaTypeChecker &probe, bool select)
{
    auto copy = std::make_unique<CMediaTypeChecker>();
    *copy = probe;
    // The facts are read in a statement of their own, before the copy is moved away. Within the
    // call below, the order in which the arguments are evaluated is not fixed.
    JoinFileFacts facts = ReadJoinFileFacts(*copy);
    return AddRow(std::move(facts), std::move(copy), select);
}

// Takes ownership of the probe and returns the index of the new last row. Selecting it clears any
// earlier selection.
int CJoinListCtrl::AddRow(JoinFileFacts facts, std::unique_ptr<CMediaTypeChecker> probe, bool select)
{
    const int row = GetItemCount();
    m_model->beginInsert(row);
    m_rows.push_back(JoinRow{std::move(facts), std::move(probe)});
    m_model->endInsert();
    if (select)
        SelectRow(row, true);
    return row;
}

QString CJoinListCtrl::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount())
        return QString();
    return JoinCellText(m_rows[static_cast<std::size_t>(row)].facts, row, column, m_dest, m_choices);
}

// The pointers lead into m_rows and hold only until a row is added, moved or removed; use them at
// once and do not store them.
std::vector<const JoinFileFacts *> CJoinListCtrl::Facts() const
{
    std::vector<const JoinFileFacts *> facts;
    facts.reserve(m_rows.size());
    for (const JoinRow &r : m_rows)
        facts.push_back(&r.facts);
    return facts;
}

// The selection model promises no order, so the rows are sorted: callers take front() as the
// topmost row and delete from the back.
std::vector<int> CJoinListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Also makes the row current and scrolls to it. A row out of range is ignored and leaves the
// selection as it was.
void CJoinListCtrl::SelectRow(int row, bool clearOthers)
{
    if (row < 0 || row >= GetItemCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (clearOthers)
        flags |= QItemSelectionModel::Clear;
    selectionModel()->setCurrentIndex(index, flags);
    scrollTo(index);
}

void CJoinListCtrl::SelectAllRows()
{
    selectAll();
}

// With rows 2 and 4 selected, row 2 moves to 1 and DropRow() leaves only row 1 selected. Repeated
// calls therefore carry the same file further up.
bool CJoinListCtrl::MoveSelectedUp()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty() || selected.front() == 0)
        return false;
    return DropRow(selected.front(), selected.front() - 1);
}

// It is the topmost selected row that moves, not the lowest. In a list of five, row 3 can go to 4,
// but row 4 is refused because 4 >= 5 - 1.
bool CJoinListCtrl::MoveSelectedDown()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty() || selected.front() >= GetItemCount() - 1)
        return false;
    return DropRow(selected.front(), selected.front() + 1);
}

// Every reordering by key, menu or mouse passes through here, so this is the one place that checks
// both rows and emits edited() for a move. Dropping a row onto itself counts as no move.
bool CJoinListCtrl::DropRow(int dragged, int target)
{
    const int n = GetItemCount();
    if (dragged < 0 || dragged >= n || target < 0 || target >= n || dragged == target)
        return false;
    MoveJoinRow(m_rows, dragged, target);
    m_model->reset();
    // The reset has emptied the selection, so the moved row is selected again at its new place,
    // and only after the reset.
    SelectRow(target, true);
    emit edited();
    return true;
}

// Does no range check: the row must exist. It emits nothing to the window, which is left to the
// caller once all the rows are gone.
void CJoinListCtrl::removeRow(int row)
{
    m_model->beginRemove(row);
    m_rows.erase(m_rows.begin() + row);
    m_model->endRemove();
}

// The output name belongs to the list as a whole and is dropped together with the last row.
void CJoinListCtrl::rowsChanged()
{
    if (m_rows.empty())
        m_dest.clear();
    // Row numbers and the stripes follow the rows.
    m_model->reset();
}

void CJoinListCtrl::DeleteSelected()
{
    std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    // Going from the highest row down keeps the remaining numbers valid. With 1 and 3 selected,
    // removing 3 leaves row 1 in place; removing 1 first would turn row 3 into row 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        removeRow(*it);
    rowsChanged();
    emit report(join_list_codes::kRowsDeleted, 0);
    emit edited();
}

// Clears without asking and without signals, so a caller that needs the window to know must emit
// them, as ClearWithConfirmation() does.
void CJoinListCtrl::DeleteAll()
{
    m_model->beginReset();
    m_rows.clear();
    m_dest.clear();
    m_model->endReset();
}

// An empty list gives 7 without a question, the same result as a refusal, so the caller cannot
// tell the two apart.
int CJoinListCtrl::ClearWithConfirmation()
{
    if (m_rows.empty())
        return 7;
    const int answer =
        platform::ui::MessageBox(this, joinText("spl_delete_all_cnfm", "Would you like to delete all items from list?"),
                                 joinText("spl_joiner_list", "Joiner List"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        return 7;
    DeleteAll();
    emit report(join_list_codes::kRowsDeleted, 0);
    emit edited();
    return 6;
}

void CJoinListCtrl::SetDestFileName(const QString &name)
{
    m_dest = name;
    // Column 2 shows the output name, so just that column is refreshed, in every row. An empty
    // list has no last row to form the range with.
    if (!m_rows.empty())
        emit m_model->dataChanged(m_model->index(0, 2), m_model->index(GetItemCount() - 1, 2));
}

int CJoinListCtrl::GetStreamChoice(int kind) const
{
    switch (kind) {
    case 0:
        return m_choices.video;
    case 1:
        return m_choices.audio;
    case 2:
        return m_choices.subtitle;
    default:
        return -1;
    }
}

// Judges by the first row alone: the answer is yes unless its column 7 reads "--" or the list is
// empty.
bool CJoinListCtrl::HasVideo() const
{
    return !m_rows.empty() && GetItemText(0, 7) != QLatin1String("--");
}

std::pair<int, int> CJoinListCtrl::HitTestCell(QPoint viewportPos) const
{
    const int row = rowAt(viewportPos.y());
    const int column = columnAt(viewportPos.x());
    // One test covers both a miss, where columnAt() gives -1, and column 0, which is left out on
    // purpose.
    if (row < 0 || column < 1)
        return {-1, -1};
    // The cell shrunk by a pixel on every side must hold the point.
    const QRect cell = visualRect(m_model->index(row, column)).adjusted(1, 1, -1, -1);
    // The second argument also excludes the edge of the shrunk rectangle. For a cell spanning x 0
    // to 99, the shrunk one spans 1 to 98 and a point counts from 2 to 97.
    if (!cell.contains(viewportPos, true))
        return {-1, -1};
    return {row, column};
}

// Reads the remembered cell instead of taking a point. With no cell remembered, (-1, -1) gives an
// empty cell text and the menu is still built.
std::shared_ptr<Menu> CJoinListCtrl::BuildContextMenu()
{
    const auto [row, column] = m_cell;
    const JoinContextMenu state =
        JoinContextMenuFor(row, column, GetItemText(row, column), GetItemCount(), SelectedRows(), m_dest);
    auto menu = std::make_shared<Menu>();
    const auto add = [&](unsigned id, const char *key, const char *defaultText, bool enabled) {
        menu->AppendMenu(MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, joinText(key, defaultText));
    };
    // Any other state leaves the copy item out altogether instead of greying it.
    if (state.copy == JoinContextMenu::Copy::Source)
        add(join_list_ids::kCmdCopyName, "spl_copy_soutce_filename", "Copy Source File Name", state.copyEnabled);
    else if (state.copy == JoinContextMenu::Copy::Output)
        add(join_list_ids::kCmdCopyName, "spl_copy_output_filename", "Copy Output File Name", state.copyEnabled);
    add(join_list_ids::kCmdAddFile, "spl_add_file", "Add File\t Ins", true);
    add(join_list_ids::kCmdSetOutputName, "spl_set_output_file_name", "Set Output File Name", true);
    add(join_list_ids::kCmdDeleteSelected, "spl_delete_selected_items", "Delete Selected Items      \t Del",
        state.deleteSelected);
    add(join_list_ids::kCmdClearList, "spl_clear_list", "Clear List", true);
    add(join_list_ids::kCmdStartJoining, "spl_start_joining", "Start Joining", state.start);
    add(join_list_ids::kCmdSelectAll, "spl_select_all", "Select All\tCtrl+A", true);
    auto explore = std::make_shared<Menu>();
    explore->AppendMenu(MF_STRING | (state.inputFolder ? MF_ENABLED : MF_GRAYED), join_list_ids::kCmdInputFolder,
                        joinText("spl_input_folder", "Input Folder"));
    explore->AppendMenu(MF_STRING | (state.outputFolder ? MF_ENABLED : MF_GRAYED), join_list_ids::kCmdOutputFolder,
                        joinText("spl_output_folder", "Output Folder"));
    menu->AppendPopup(joinText("spl_explore_folder", "Explore Folder"), explore);
    // Both labels share one command id. Which file is meant is decided again in RunCommand(), from
    // the remembered column.
    if (state.openDestination)
        add(join_list_ids::kCmdOpenFile, "spl_mn_open_dst_file_in_spl", "Open Destination File In Clipwright",
            state.openFile);
    else
        add(join_list_ids::kCmdOpenFile, "spl_mn_open_src_file_in_spl", "Open Source File In Clipwright",
            state.openFile);
    menu->AppendMenu(MF_SEPARATOR);
    add(join_list_ids::kCmdMoveUp, "spl_move_up", "Move up\t PgUp", state.moveUp);
    add(join_list_ids::kCmdMoveDown, "spl_move_down", "Move down\t PgDown", state.moveDown);
    return menu;
}

// The cell must be stored first, since both the menu's state and the chosen command read it.
void CJoinListCtrl::ShowContextMenu(QPoint viewportPos)
{
    m_cell = HitTestCell(viewportPos);
    const std::shared_ptr<Menu> menu = BuildContextMenu();
    const UINT id = platform::ui::TrackPopupMenu(*menu, viewport()->mapToGlobal(viewportPos),
                                                 platform::ui::WindowHandle::of(this), true);
    // Zero means the menu was closed without a choice.
    if (id != 0)
        RunCommand(id);
}

// Row operations are carried out here, while whatever needs the window is only reported. An
// unknown id does nothing.
void CJoinListCtrl::RunCommand(unsigned id)
{
    switch (id) {
    case join_list_ids::kCmdAddFile:
        emit report(join_list_codes::kAddFiles, 0);
        break;
    case join_list_ids::kCmdSetOutputName:
        emit report(join_list_codes::kSetOutputName, 0);
        break;
    case join_list_ids::kCmdDeleteSelected:
        DeleteSelected();
        break;
    case join_list_ids::kCmdClearList:
        (void)ClearWithConfirmation();
        break;
    case join_list_ids::kCmdStartJoining:
        emit report(join_list_codes::kStartJoining, 0);
        break;
    // Unlike Ctrl+A, which selects directly, the menu item leaves the selecting to the window that
    // receives the report.
    case join_list_ids::kCmdSelectAll:
        emit report(join_list_codes::kSelectAll, 0);
        break;
    case join_list_ids::kCmdInputFolder:
        emit report(join_list_codes::kExploreFolder, 1);
        break;
    case join_list_ids::kCmdOutputFolder:
        emit report(join_list_codes::kExploreFolder, 0);
        break;
    case join_list_ids::kCmdOpenFile:
        emit report(join_list_codes::kOpenInEditor, m_cell.second == 2 ? 1 : 0);
        break;
    case join_list_ids::kCmdMoveUp:
        (void)MoveSelectedUp();
        break;
    case join_list_ids::kCmdMoveDown:
        (void)MoveSelectedDown();
        break;
    case join_list_ids::kCmdCopyName:
        CopyCellToClipboard();
        break;
    default:
        break;
    }
}

void CJoinListCtrl::CopyCellToClipboard()
{
    const auto [row, column] = m_cell;
    // The remembered cell can be older than the present rows, so its row is checked again. Only
    // columns 1 and 2 hold names to copy.
    if (row >= 0 && row < GetItemCount() && (column == 1 || column == 2))
        (void)platform::ui::SetClipboardText(GetItemText(row, column));
    // The cell is forgotten after one use, so a second call copies nothing until another hit test
    // stores a cell.
    m_cell = {-1, -1};
}

void CJoinListCtrl::keyPressEvent(QKeyEvent *event)
{
    const std::vector<int> selected = SelectedRows();
    switch (event->key()) {
    // Enter is swallowed so that it reaches neither the table nor a parent widget.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    // Page Up and Page Down move the row while it has room. With nothing selected or the row
    // already at the end, they fall through to the table's normal paging.
    case Qt::Key_PageUp:
        if (!selected.empty() && selected.front() != 0) {
            (void)MoveSelectedUp();
            event->accept();
            return;
        }
        break;
    case Qt::Key_PageDown:
        if (!selected.empty() && selected.front() < GetItemCount() - 1) {
            (void)MoveSelectedDown();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        DeleteSelected();
        event->accept();
        return;
    case Qt::Key_Insert:
        emit report(join_list_codes::kAddFiles, 0);
        event->accept();
        return;
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier) {
            SelectAllRows();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

// Notes a possible drag, then lets the table handle the press so that normal selection still
// works. A press below the last row stores -1, which rules a drag out.
void CJoinListCtrl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragRow = rowAt(event->position().toPoint().y());
        m_pressPos = event->position().toPoint();
        m_dragging = false;
    }
    QTableView::mousePressEvent(event);
}

// A drag starts only past the platform's drag distance, so a slightly shaky click stays a click.
// From then on the move is kept from the table, which would otherwise extend the selection over
// the rows passed.
void CJoinListCtrl::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_dragRow >= 0 &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void CJoinListCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        const int target = rowAt(event->position().toPoint().y());
        // The row is copied out before the drag state is cleared, so that the state is already
        // reset when DropRow() emits its signals.
        const int dragged = m_dragRow;
        m_dragging = false;
        m_dragRow = -1;
        // Releasing below the last row gives -1 and cancels the move.
        if (target >= 0)
            (void)DropRow(dragged, target);
        event->accept();
        return;
    }
    m_dragging = false;
    m_dragRow = -1;
    QTableView::mouseReleaseEvent(event);
}

void CJoinListCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    // The hit test works in viewport coordinates, so the global position is converted to those.
    ShowContextMenu(viewport()->mapFromGlobal(event->globalPos()));
    event->accept();
}

} // namespace tasks
