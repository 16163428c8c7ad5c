/*
 * Shows a grid of text cells with a header, two scroll bars and a multiple selection. Cells are
 * stored sparsely by column and row, and row heights in m_heights, where -1 means not measured.
 * Changes mark heights stale, RecalcRowHeights measures them, and UpdateScrollBars brings header
 * and bars in line; code that reads m_heights needs the measure first. Messages and bar signals
 * meet in OnVScroll and OnHScroll, which move the offsets that painting and hit testing start
 * from. While m_updating is set, signals caused by the list's own changes are ignored.
 */
#include "controls/CMultilineList.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Painting.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>

namespace controls {

using namespace platform::ui;

namespace {

// The skin's dark palette: rows on the dialog body, lines in the band colour, the selection a step
// lighter with the caption colour over it.
const QColor kBody(0x31, 0x31, 0x31);
const QColor kGrid(0x46, 0x46, 0x46);
const QColor kSelected(0x53, 0x53, 0x53);
const QColor kListText(0xE6, 0xE6, 0xE6);
const QColor kSelectedText(0xF2, 0xF2, 0xF2);
const QColor kFrame(0x80, 0x80, 0x80);

} // namespace

CMultilineList::CMultilineList(QWidget *parent) : QWidget(parent)
{
    // Qt does not clear the widget before a paint, so paintEvent has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_font = parent ? parent->font() : QApplication::font();
    m_headerModel = new QStandardItemModel(0, 0, this);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setModel(m_headerModel);
    m_header->setFont(m_font);
    m_header->setSectionsClickable(true);
    m_header->setStretchLastSection(false);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    // The header's empty end matches its sections, whatever the surrounding palette.
    QPalette headerPalette = m_header->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        headerPalette.setColor(role, kGrid);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        headerPalette.setColor(role, kListText);
    headerPalette.setColor(QPalette::Light, kFrame);
    headerPalette.setColor(QPalette::Midlight, kGrid);
    headerPalette.setColor(QPalette::Mid, kBody);
    headerPalette.setColor(QPalette::Dark, kBody);
    headerPalette.setColor(QPalette::Shadow, QColor(0x1A, 0x1A, 0x1A));
    m_header->setPalette(headerPalette);
    m_header->setAutoFillBackground(true);
    Window::SetControlIdOf(m_header, kHeaderId);
    // The filter sits on the viewport because that is the widget that gets the header's mouse
    // events.
    m_header->viewport()->installEventFilter(this);
    // Fires for each step of a drag and for resizeSection in UpdateScrollBars; the flag lets just
    // the drag through. The step passes false, so measuring waits for the release seen in
    // eventFilter.
    QObject::connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!m_updating)
            OnHeaderTrack(column, width, false);
    });
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    Window::SetControlIdOf(m_vBar, kVScrollId);
    Window::SetControlIdOf(m_hBar, kHScrollId);
    // The bars in the same dark colours as the rows and the header.
    for (QScrollBar *bar : {m_vBar, m_hBar})
        bar->setPalette(headerPalette);
    // Setting range or value in UpdateScrollBars fires this too, and without the flag it would
    // call back into the scroll handler.
    QObject::connect(m_vBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_updating)
            OnVScroll(SB_THUMBTRACK, v);
    });
    QObject::connect(m_hBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_updating)
            OnHScroll(SB_THUMBTRACK, v);
    });
    Attach(this);
    // Needs the header and both bars to exist, so it comes after their creation.
    LayoutChildren();
    UpdateScrollBars();
}

CMultilineList::~CMultilineList() = default;

// Negative counts act as 0. Shrinking deletes the cells and column settings beyond the new size,
// so growing again later brings back empty cells, not the old texts.
void CMultilineList::SetSize(int columns, int rows)
{
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == m_columns && rows == m_rows)
        return;
    if (columns < m_columns || rows < m_rows) {
        for (auto it = m_cells.begin(); it != m_cells.end();)
            it = it->first.first >= columns || it->first.second >= rows ? m_cells.erase(it) : std::next(it);
    }
    if (columns < m_columns)
        m_columnTable.erase(m_columnTable.lower_bound(columns), m_columnTable.end());
    // Rows that stay keep their measured heights; added ones start at -1.
    m_heights.resize(static_cast<std::size_t>(rows), -1);
    // A different number of columns can change the tallest cell of a row, so all heights go. With
    // only the row count changed, the full pass reuses the known heights and rebuilds the total,
    // which also takes out removed rows.
    if (columns != m_columns)
        InvalidateAllHeights();
    else
        m_measureAll = true; // new rows wait unmeasured
    // The new counts must be in place before the measure below, which loops over them.
    m_columns = columns;
    m_rows = rows;
    RecalcRowHeights();
    UpdateScrollBars();
    update();
}

void CMultilineList::GetSize(int &columns, int &rows) const
{
    columns = m_columns;
    rows = m_rows;
}

// The column is not checked against the count, so a title may be set before SetSize creates the
// column; it is shown once the column exists.
void CMultilineList::SetColumnTitle(int column, const QString &text)
{
    auto it = m_columnTable.find(column);
    if (it != m_columnTable.end() && it->second.title == text)
        return;
    m_columnTable[column].title = text;
    update();
    UpdateScrollBars();
}

void CMultilineList::SetColumnWidth(int column, int width)
{
    auto it = m_columnTable.find(column);
    if (it != m_columnTable.end() && it->second.width == width)
        return;
    m_columnTable[column].width = width;
    InvalidateAllHeights();
    update();
    RecalcRowHeights();
    UpdateScrollBars();
}

int CMultilineList::GetColumnWidth(int column) const
{
    auto it = m_columnTable.find(column);
    // A column without settings is 100 px wide, the same width UpdateScrollBars gives to a new
    // header section.
    return it == m_columnTable.end() ? 100 : it->second.width;
}

// Returns false for a cell outside the grid. Setting the text a cell already has succeeds without
// measuring or painting.
bool CMultilineList::SetItemText(int column, int row, const QString &text)
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return false;
    auto it = m_cells.find({column, row});
    if (it != m_cells.end() && it->second.text == text)
        return true;
    m_cells[{column, row}].text = text;
    InvalidateHeight(row);
    update();
    RecalcRowHeights();
    UpdateScrollBars();
    return true;
}

QString CMultilineList::GetItemText(int column, int row) const
{
    auto it = m_cells.find({column, row});
    // A cell never set reads as one space, so callers cannot tell it from a stored space.
    return it == m_cells.end() ? QStringLiteral(" ") : it->second.text;
}

// A row's data lives in its cell in column 0. If that cell does not exist yet the value is
// dropped, so set the text of column 0 first.
void CMultilineList::SetItemData(int row, std::uint32_t data)
{
    auto it = m_cells.find({0, row});
    if (it != m_cells.end())
        it->second.data = data;
}

std::uint32_t CMultilineList::GetItemData(int row) const
{
    auto it = m_cells.find({0, row});
    return it == m_cells.end() ? 0 : it->second.data;
}

// Selection and scroll offsets stay as they are; EnsureRowVisible is the call that scrolls to a
// row.
void CMultilineList::SetFocusedRow(int row)
{
    m_focus = row;
    update();
    UpdateScrollBars();
}

void CMultilineList::GetFocusedCell(int *row, int *column) const
{
    if (row)
        *row = m_focus;
    if (column)
        *column = m_clickedColumn;
}

void CMultilineList::SelectAll()
{
    m_selection.clear();
    for (int r = 0; r < m_rows; ++r)
        m_selection.push_back(r);
    // The last row becomes the focus, so a following Shift click selects from there.
    if (m_rows > 0)
        m_focus = m_rows - 1;
    repaint();
}

// Removes a row and moves the later ones up. The selection shrinks to the focused row, whose index
// stays the same unless it would pass the new end: with 4 rows and the focus on 3, it becomes 2.
// Deleting the last remaining row leaves the focus at -1.
void CMultilineList::DeleteRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    // The row is part of the map key, so later cells are moved to new keys: after deleting row 2,
    // the cell at column 1, row 5 is found at row 4.
    std::map<std::pair<int, int>, Cell> cells;
    for (auto &[key, cell] : m_cells) {
        if (key.second < row)
            cells.emplace(key, std::move(cell));
        else if (key.second > row)
            cells.emplace(std::make_pair(key.first, key.second - 1), std::move(cell));
    }
    m_cells = std::move(cells);
    --m_rows;
    m_selection.clear();
    if (m_focus >= m_rows)
        m_focus = m_rows - 1;
    if (m_focus >= 0)
        m_selection.push_back(m_focus);
    m_heights.assign(static_cast<std::size_t>(m_rows), -1);
    // Also sets m_measureAll; filling the heights with -1 alone would not make RecalcRowHeights
    // look at them.
    InvalidateAllHeights();
    RecalcRowHeights();
    UpdateScrollBars();
}

int CMultilineList::MeasureText(const QString &text) const
{
    // DrawText's measure without word breaks: one line per explicit break, laid out as the cell
    // draws them (the lines' fractional heights add up to more than whole line heights).
    const QFontMetrics fm(m_font);
    const QRect room(0, 0, 1 << 20, 1 << 20);
    // The font height is the minimum, so a row of empty texts still has room for one line.
    return std::max(fm.height(), fm.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, text).height());
}

// The row must be valid. Its height leaves the total here and the new one is added when it is
// measured; a row already at -1 has nothing to subtract and is waiting for a measure already.
void CMultilineList::InvalidateHeight(int row)
{
    int &h = m_heights[static_cast<std::size_t>(row)];
    if (h < 0)
        return;
    m_totalHeight -= h;
    h = -1;
    m_unmeasured.push_back(row);
}

// The total is left stale on purpose: the full pass starts it again from 0.
void CMultilineList::InvalidateAllHeights()
{
    std::fill(m_heights.begin(), m_heights.end(), -1);
    m_unmeasured.clear();
    m_measureAll = true;
}

void CMultilineList::RecalcRowHeights()
{
    // Only the rows changed since the last measure are measured again; the total follows them,
    // so that filling a long list cell by cell stays linear.
    const auto measure = [this](int r) {
        int &h = m_heights[static_cast<std::size_t>(r)];
        // Skipping measured rows keeps a row from being added to the total twice.
        if (h >= 0)
            return;
        h = 0;
        // The 5 px are the margins DrawRows uses, 2 above the text and 3 below. A text 16 px high
        // gives a row of 21. Both places must change together.
        for (int c = 0; c < m_columns; ++c)
            h = std::max(h, MeasureText(GetItemText(c, r)) + 5);
        m_totalHeight += h;
    };
    // The full pass adds up known heights and measures the rest; measure() adds its own result to
    // the total.
    if (m_measureAll) {
        m_measureAll = false;
        m_unmeasured.clear();
        m_totalHeight = 0;
        for (int r = 0; r < m_rows; ++r) {
            const int h = m_heights[static_cast<std::size_t>(r)];
            if (h >= 0)
                m_totalHeight += h;
            else
                measure(r);
        }
        return;
    }
    for (const int r : m_unmeasured)
        if (r < m_rows)
            measure(r);
    m_unmeasured.clear();
}

int CMultilineList::GetRowHeight(int row)
{
    RecalcRowHeights();
    return row >= 0 && row < m_rows ? m_heights[static_cast<std::size_t>(row)] : 0;
}

int CMultilineList::TotalHeight()
{
    RecalcRowHeights();
    // The total is summed in a wider type and capped here, as scroll bars work with int.
    return static_cast<int>(std::min<long long>(m_totalHeight, INT_MAX));
}

int CMultilineList::TotalWidth() const
{
    int total = 0;
    for (int c = 0; c < m_columns; ++c)
        total += GetColumnWidth(c);
    return total;
}

// The part of the widget left for cells, below the header and beside the visible bars. Showing or
// hiding a bar changes it, and with it the page size used for scrolling.
QRect CMultilineList::GetDataRect() const
{
    QRect r = rect();
    r.setTop(r.top() + m_header->height());
    if (m_vBar->isVisible())
        r.setRight(r.right() - m_vBar->width());
    if (m_hBar->isVisible())
        r.setBottom(r.bottom() - m_hBar->height());
    return r;
}

void CMultilineList::LayoutChildren()
{
    const QRect c = rect();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int headerHeight = QFontMetrics(m_header->font()).height() + 6;
    m_header->setGeometry(c.left(), c.top(), c.width(), headerHeight);
    // QRect::right() is the last pixel inside, hence the + 1: with a width of 200 and an extent of
    // 16, right() is 199 and the bar starts at 184.
    m_vBar->setGeometry(c.right() + 1 - extent, c.top() + extent, extent, c.height() - extent);
    // The horizontal bar stops where a visible vertical bar begins, leaving the corner to
    // paintEvent.
    const int hRight = m_vBar->isVisible() ? c.right() + 1 - extent : c.right() + 1;
    m_hBar->setGeometry(c.left(), c.bottom() + 1 - extent, hRight - c.left(), extent);
    // A scrolled header starts left of the widget by the offset, so its titles stay over their
    // columns.
    if (m_hOffset >= 1) {
        const int left = GetDataRect().left() - m_hOffset;
        m_header->setGeometry(QRect(QPoint(left, c.top()), QPoint(c.right(), c.top() + headerHeight - 1)));
    }
}

// Brings the header model, section widths and bars in line with the stored counts, titles, widths
// and offsets. Data flows one way here, from the list to its children. The function must reach its
// end, where the flag is cleared; a return in between would leave the bars and header without
// effect.
void CMultilineList::UpdateScrollBars()
{
    m_updating = true;
    if (m_headerModel->columnCount() > m_columns)
        m_headerModel->removeColumns(m_columns, m_headerModel->columnCount() - m_columns);
    while (m_headerModel->columnCount() < m_columns) {
        const int c = m_headerModel->columnCount();
        m_headerModel->insertColumn(c);
        m_header->resizeSection(c, 100);
    }
    const QRect data = GetDataRect();
    const QRect h = m_header->geometry();
    // The header spans all columns so that its dividers line up with the cells.
    m_header->setGeometry(data.left() - m_hOffset, h.top(), std::max(rect().right() + 1 - (data.left() - m_hOffset), TotalWidth() + 1),
                          h.height());
    // Values are compared before they are set, so an unchanged header does no work.
    for (int c = 0; c < m_columns; ++c) {
        const QString title = m_columnTable.count(c) ? m_columnTable.at(c).title : QStringLiteral(" ");
        if (m_headerModel->headerData(c, Qt::Horizontal).toString() != title)
            m_headerModel->setHeaderData(c, Qt::Horizontal, title);
        if (m_header->sectionSize(c) != GetColumnWidth(c))
            m_header->resizeSection(c, GetColumnWidth(c));
    }
    m_header->update();

    // The bar's maximum is what does not fit: a total of 500 with a page of 200 gives a range of 0
    // to 300. When everything fits, the bar is disabled and hidden.
    const auto setBar = [](QScrollBar *bar, int total, int page, int position) {
        if (page < total) {
            if (!bar->isEnabled() || !bar->isVisible()) {
                bar->setEnabled(true);
                bar->show();
            }
            if (bar->maximum() != total - page || bar->pageStep() != page || bar->value() != position) {
                // The range comes before the value, because a scroll bar clamps its value to the
                // range it has at that moment.
                bar->setRange(0, total - page);
                bar->setPageStep(page);
                bar->setValue(position);
            }
        } else if (bar->isEnabled() || bar->isVisible()) {
            bar->setEnabled(false);
            bar->hide();
        }
    };
    setBar(m_vBar, TotalHeight(), data.height(), m_vOffset);
    setBar(m_hBar, TotalWidth(), data.width(), m_hOffset);
    m_updating = false;
}

void CMultilineList::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = this->size() * ratio;
    if (size.isEmpty())
        return;
    // The buffer is kept between paints and made again only when the size in device pixels
    // changes.
    if (m_buffer.size() != size) {
        m_buffer = QImage(size, QImage::Format_RGB32);
        if (m_buffer.isNull())
            return;
        m_buffer.setDevicePixelRatio(ratio);
    }
    // DrawRows uses m_heights as they are, and a remaining -1 would shift the rows.
    RecalcRowHeights();
    const QRect data = GetDataRect();
    {
        QPainter dc(&m_buffer);
        dc.setFont(m_font);
        DrawRows(dc, data);
    }
    QPainter painter(this);
    // The strip beside the header and the corner between the bars.
    const QRegion rest = QRegion(rect()) - QRegion(data);
    for (const QRect &r : rest)
        painter.fillRect(r, kGrid);
    // The source rectangle is in device pixels: at ratio 2, a data area starting at y = 20 is read
    // from y = 40 of the buffer.
    painter.drawImage(data, m_buffer, QRectF(QPointF(data.topLeft()) * ratio, QSizeF(data.size()) * ratio));
}

QString CMultilineList::ElideLines(const QString &text, const QFontMetrics &metrics, int width)
{
    // Each line too wide for its cell ends in an ellipsis, so that a cut never passes for the whole.
    if (metrics.horizontalAdvance(text) <= width && !text.contains(u'\n'))
        return text;
    // Lines are shortened one by one, so the number of lines stays as it was measured.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (metrics.horizontalAdvance(line) > width)
            line = metrics.elidedText(line, Qt::ElideRight, std::max(width, 0));
    return lines.join(u'\n');
}

// Finds the first row that reaches into view, then draws downwards until the area or the rows run
// out. Each row's texts come first and its column lines last, when its full height is known.
// Heights must already be measured.
void CMultilineList::DrawRows(QPainter &dc, const QRect &data)
{
    dc.fillRect(data, kBody);
    dc.setClipRect(data);
    const QPen grid(kGrid, 1);
    const QFontMetrics metrics(m_font);
    // If no row reaches past the offset, this start value leaves just the blank rows to draw.
    int row = m_rows;
    int top = data.top();
    {
        int sum = 0;
        for (int r = 0; r < m_rows; ++r) {
            const int h = m_heights[static_cast<std::size_t>(r)];
            // With heights 21, 21 and 35 and an offset of 30, row 1 is the first whose end (42)
            // passes the offset, and it starts 9 px above the data area.
            if (sum + h > m_vOffset) {
                row = r;
                top = data.top() + sum - m_vOffset;
                break;
            }
            sum += h;
        }
    }
    const int firstDrawn = row;
    const int blankHeight = QFontMetrics(m_font).height() + 5;
    // A short list is filled up with blank rows to kBlankRows, so the grid goes on below the last
    // entry.
    const int last = std::max(m_rows, kBlankRows);
    for (; row < last && top <= data.bottom(); ++row) {
        const bool selected = row < m_rows && std::find(m_selection.begin(), m_selection.end(), row) != m_selection.end();
        const int height = row < m_rows ? m_heights[static_cast<std::size_t>(row)] : blankHeight;
        int x = data.left() - m_hOffset;
        int bottom = top;
        for (int c = 0; c < m_columns; ++c) {
            const int w = GetColumnWidth(c);
            const QString cell = row < m_rows ? GetItemText(c, row) : QStringLiteral(" ");
            const QRect textRect(x + 2, top + 2, std::max(w - 4, 0), MeasureText(cell));
            if (selected) {
                dc.fillRect(QRect(x, top + 1, w, height), kSelected);
                dc.setPen(kSelectedText);
            } else {
                dc.setPen(kListText);
            }
            // The same margins as in RecalcRowHeights: top + 2 + text height + 3. The tallest cell
            // decides the row's end.
            bottom = std::max(bottom, textRect.bottom() + 1 + 3);
            dc.save();
            // Limits the text to its own cell and to the data area, so a partly scrolled cell does
            // not paint outside.
            dc.setClipRect(textRect.intersected(data));
            dc.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, ElideLines(cell, metrics, textRect.width()));
            dc.restore();
            dc.setPen(grid);
            dc.drawLine(data.left(), bottom + 1, x + w, bottom + 1);
            // The first drawn row gets no top line.
            if (row != firstDrawn)
                dc.drawLine(data.left(), top + 1, x + w, top + 1);
            x += w;
        }
        dc.setPen(grid);
        x = data.left() - m_hOffset;
        for (int c = 0; c < m_columns && x <= data.right(); ++c) {
            x += GetColumnWidth(c);
            dc.drawLine(x, top + 1, x, bottom + 1);
        }
        // The next row starts at the drawn end, which equals the measured height. If the two
        // drifted apart, RowFromPoint would name the wrong row.
        top = bottom;
    }
    dc.setClipping(false);
}

// Returns -1 outside the data area and on the blank rows below the last entry.
int CMultilineList::RowFromPoint(QPoint point)
{
    RecalcRowHeights();
    const QRect data = GetDataRect();
    if (!data.contains(point))
        return -1;
    const int y = m_vOffset + point.y() - data.top();
    int sum = 0;
    for (int r = 0; r < m_rows; ++r) {
        sum += m_heights[static_cast<std::size_t>(r)];
        // The comparison is strict, so a border pixel belongs to the next row: with heights of 21,
        // y = 20 is row 0 and y = 21 is row 1.
        if (sum > y)
            return r;
    }
    return -1;
}

int CMultilineList::ColumnFromPoint(QPoint point) const
{
    const QRect data = GetDataRect();
    if (!data.contains(point))
        return -1;
    // Adding the offset turns the widget position into one within the full width of all columns.
    const int x = m_hOffset + point.x() - data.left();
    int sum = 0;
    for (int c = 0; c < m_columns; ++c) {
        sum += GetColumnWidth(c);
        if (sum > x)
            return c;
    }
    return -1;
}

// The result is in widget coordinates and is not cut to the visible area, so a cell scrolled away
// gets a position outside it. A row past the end has height 0.
QRect CMultilineList::GetCellRect(int column, int row)
{
    RecalcRowHeights();
    const QRect data = GetDataRect();
    int left = data.left() - m_hOffset;
    for (int c = 0; c < column; ++c)
        left += GetColumnWidth(c);
    int top = data.top() - m_vOffset;
    for (int r = 0; r < row && r < m_rows; ++r)
        top += m_heights[static_cast<std::size_t>(r)];
    return QRect(left, top, GetColumnWidth(column), GetRowHeight(row));
}

// Scrolls no further than needed, and not at all if the row is fully in view.
void CMultilineList::EnsureRowVisible(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    RecalcRowHeights();
    int rowTop = 0;
    for (int r = 0; r < row; ++r)
        rowTop += m_heights[static_cast<std::size_t>(r)];
    const int h = m_heights[static_cast<std::size_t>(row)];
    const int page = GetDataRect().height();
    // A row above the view goes to its top edge, one below to its bottom edge: with a page of 200
    // and offset 0, a row at 250 with height 20 gives an offset of 70. A row at least as high as
    // the page shows its top.
    if (rowTop < m_vOffset)
        m_vOffset = rowTop;
    else if (rowTop + h <= m_vOffset + page)
        return;
    else
        m_vOffset = h < page ? rowTop + h - page : rowTop;
    update();
    UpdateScrollBars();
}

bool CMultilineList::IsCtrlDown() const
{
    // Either source is enough: the key state, negative while the key is down, or the flag kept
    // from this window's own key messages.
    return GetKeyState(VK_CONTROL) < 0 || m_ctrlHeld;
}

bool CMultilineList::IsShiftDown() const
{
    return GetKeyState(VK_SHIFT) < 0 || m_shiftHeld;
}

// Ignores rows outside the list and rows already selected, so callers may pass the -1 of a missed
// hit test, and m_selection holds no duplicates.
void CMultilineList::Select(int row)
{
    if (row >= 0 && row < m_rows && std::find(m_selection.begin(), m_selection.end(), row) == m_selection.end())
        m_selection.push_back(row);
}

// Shift selects the range from the old focus, Ctrl toggles one row, and a plain click selects one
// row alone. Afterwards the parent is told.
void CMultilineList::OnLButtonDown(WPARAM flags, QPoint point)
{
    const int row = RowFromPoint(point);
    if ((flags & MK_SHIFT) || IsShiftDown()) {
        // The old focus is one end of the range and the clicked row becomes the new focus. From
        // focus 2, a Shift click on 5 selects 2 to 5; another on 4 then selects 5 and 4. If either
        // end is missing, the selection stays empty.
        const int old = m_focus;
        m_focus = row;
        m_selection.clear();
        if (old >= 0 && row >= 0) {
            // Stepping towards the clicked row makes the loop work in both directions, and the
            // test inside includes that row.
            const int step = row >= old ? 1 : -1;
            for (int r = old;; r += step) {
                Select(r);
                if (r == row)
                    break;
            }
        }
    } else if ((flags & MK_CONTROL) || IsCtrlDown()) {
        m_focus = row;
        auto it = std::find(m_selection.begin(), m_selection.end(), row);
        if (it != m_selection.end())
            m_selection.erase(it);
        else
            Select(row);
    } else {
        // A plain click that hits no row clears the selection and sets the focus to -1.
        m_selection.clear();
        m_focus = row;
        Select(row);
    }
    m_clickedColumn = ColumnFromPoint(point);
    update();
    UpdateScrollBars();
    if (m_focus >= 0)
        EnsureRowVisible(m_focus);
    // Posted, not sent, so the parent acts after this handler has finished. It is told about
    // clicks that hit no row too. The low word carries the control id, the high word the code 1.
    if (Window *parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(GetDlgCtrlID()), 1),
                            static_cast<LPARAM>(GetSafeHwnd().value()));
}

void CMultilineList::MoveFocus(int step)
{
    const int target = m_focus + step;
    // The focus stops at both ends of the list. From -1, a step down reaches row 0, and a step up
    // does nothing.
    if (step > 0 ? m_focus < m_rows - 1 : m_focus >= 1) {
        // With Shift the earlier rows stay selected and the new one is added; stepping back does
        // not take rows out again.
        if (!IsShiftDown())
            m_selection.clear();
        m_focus = target;
        Select(target);
    }
    repaint();
}

void CMultilineList::OnKeyDown(UINT vk)
{
    switch (vk) {
    case VK_CONTROL:
        m_ctrlHeld = true;
        break;
    case VK_SHIFT:
        m_shiftHeld = true;
        break;
    // Left and right move between rows as up and down do, since there is no focused column to
    // move.
    case VK_LEFT:
    case VK_UP:
        MoveFocus(-1);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        MoveFocus(1);
        break;
    case 'A':
        if (IsCtrlDown())
            SelectAll();
        break;
    default:
        break;
    }
}

// Reads the heights without measuring, so callers do that first. Returns m_rows when the offset
// lies past the last row or the list is empty.
int CMultilineList::FirstVisibleRow()
{
    int sum = 0;
    for (int r = 0; r < m_rows; ++r) {
        sum += m_heights[static_cast<std::size_t>(r)];
        if (sum > m_vOffset)
            return r;
    }
    return m_rows;
}

void CMultilineList::OnVScroll(std::uint16_t code, int position)
{
    RecalcRowHeights();
    const int page = GetDataRect().height();
    switch (code) {
    case SB_LINEUP: {
        const int first = FirstVisibleRow();
        // One line up goes back by the height of the row above the first visible one. At row 0
        // that row's own height is used, and the clamp at the end brings the result back to 0.
        const int before = first > 0 ? first - 1 : 0;
        if (before < m_rows)
            m_vOffset -= m_heights[static_cast<std::size_t>(before)];
        break;
    }
    case SB_LINEDOWN: {
        const int first = FirstVisibleRow();
        long long rest = 0;
        for (int r = first; r < m_rows; ++r)
            rest += m_heights[static_cast<std::size_t>(r)];
        // Steps down by the first visible row's height, as long as the rows from there on do not
        // fit on the page.
        if (rest > page && first < m_rows)
            m_vOffset += m_heights[static_cast<std::size_t>(first)];
        break;
    }
    case SB_PAGEUP:
        m_vOffset -= page;
        break;
    case SB_PAGEDOWN: {
        const int total = TotalHeight();
        // The last page ends with the last row: with a total of 1000 and a page of 300, offset 500
        // goes to 700 instead of 800.
        if (total - m_vOffset - page < page)
            m_vOffset = total - page;
        else
            m_vOffset += page;
        break;
    }
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        m_vOffset = position;
        break;
    default:
        break;
    }
    // Catches steps above the top and a total smaller than the page, which gives a negative
    // offset.
    m_vOffset = std::max(m_vOffset, 0);
    update();
    UpdateScrollBars();
}

void CMultilineList::OnHScroll(std::uint16_t code, int position)
{
    const int total = TotalWidth();
    const int page = GetDataRect().width();
    switch (code) {
    case SB_LINELEFT:
        m_hOffset -= 25;
        break;
    case SB_LINERIGHT:
        // A step right is taken only while some of the width still lies beyond the right edge.
        if (page < total - m_hOffset)
            m_hOffset += 25;
        break;
    case SB_PAGELEFT:
        m_hOffset -= page;
        break;
    case SB_PAGERIGHT:
        if (total - m_hOffset - page < page)
            m_hOffset = total - page;
        else
            m_hOffset += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        m_hOffset = position;
        break;
    default:
        break;
    }
    // Paging right with columns narrower than the page gives a negative offset, which ends here as
    // 0.
    m_hOffset = std::max(m_hOffset, 0);
    update();
    UpdateScrollBars();
}

// During a drag only the width is stored and shown; with end set, the rows are measured again as
// well. UpdateScrollBars then finds the section already at this width and leaves it alone.
void CMultilineList::OnHeaderTrack(int column, int width, bool end)
{
    if (column < 0 || column >= m_columns)
        return;
    m_columnTable[column].width = width;
    update();
    if (end) {
        InvalidateAllHeights();
        RecalcRowHeights();
    }
    UpdateScrollBars();
}

bool CMultilineList::eventFilter(QObject *watched, QEvent *event)
{
    // A divider released: every row is measured again for the new widths.
    if (watched == m_header->viewport() && event->type() == QEvent::MouseButtonRelease) {
        InvalidateAllHeights();
        RecalcRowHeights();
        UpdateScrollBars();
        update();
    }
    // The release is passed on, so the header can finish its own drag.
    return QWidget::eventFilter(watched, event);
}

bool CMultilineList::PreTranslateMessage(Msg &msg)
{
    // Keys meant for this window are sent to WindowProc directly and reported as handled, so later
    // message processing does not see them. Keys for the child controls take the normal way.
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.hwnd == GetSafeHwnd()) {
        SendMessage(msg.message, msg.wParam, msg.lParam);
        return true;
    }
    return Window::PreTranslateMessage(msg);
}

LRESULT CMultilineList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Nothing needs erasing, because paintEvent covers the whole widget.
        return 1;
    case WM_SIZE: {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        // Children are placed first, since UpdateScrollBars works out the data area and page size
        // from their geometry.
        LayoutChildren();
        UpdateScrollBars();
        return result;
    }
    case WM_VSCROLL:
        // The message carries a signed 16-bit position, while the list's own bars call OnVScroll
        // with the full value.
        OnVScroll(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)));
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEWHEEL:
        // The sign of the wheel movement alone decides: one row for each message, down when it is
        // negative.
        OnVScroll(static_cast<std::int16_t>(HIWORD(wParam)) < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
        return 0;
    case WM_LBUTTONDOWN:
        // Taking the focus sends the following key presses to this list.
        setFocus(Qt::MouseFocusReason);
        OnLButtonDown(wParam, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    // Clears the flags set in OnKeyDown; a flag left on would make later clicks act as if the key
    // were still held.
    case WM_KEYUP:
        if (wParam == VK_CONTROL)
            m_ctrlHeld = false;
        if (wParam == VK_SHIFT)
            m_shiftHeld = false;
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
