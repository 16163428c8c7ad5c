/*
 * Groups the dialog's stream entries under headers and scrolls them by moving the child widgets.
 * Fill rebuilds the widgets, LayoutRows places them from m_scrollPos, UpdateScrollRange keeps that
 * position within the content, and RefreshRows brings the rows and program boxes up to date. Rows
 * hold indexes into the dialog's entries, not copies, so Fill has to run again when that list
 * changes, before the next refresh.
 */
#include "dialogs/CStreamSelectionContentsWnd.h"

#include "dialogs/IStreamSelectionChecks.h"
#include "dialogs/CStreamElement.h"
#include "dialogs/ConfirmationLook.h"

#include "controls/CSkinCheckButton.h"
#include "controls/CSkinScrollBar.h"
#include "platform/ui/Resources.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <map>

using namespace platform::ui;

CStreamSelectionContentsWnd::CStreamSelectionContentsWnd(IStreamSelectionChecks &dialog, QWidget *parent, int id)
    : QWidget(parent), m_dialog(dialog)
{
    Attach(this);
    SetDlgCtrlID(id);
    setWindowTitle(QStringLiteral("StreamSelectionContents"));
    m_scrollBar = new controls::CSkinScrollBar(Qt::Vertical, this, nullptr);
    m_scrollBar->SetBitmap(LoadBitmap(555));
    m_scrollBar->setSingleStep(kLineStep);
    m_scrollBar->hide();
    // OnVScroll and UpdateScrollRange store m_scrollPos before they call setValue, so the equality
    // test ends their echo here. Only a change made by the bar itself goes on to move the rows.
    QObject::connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (value == m_scrollPos)
            return;
        m_scrollPos = value;
        LayoutRows();
        update();
    });
    show();
}

// Headers, rows and scroll bar are Qt children of this widget, so the QWidget base deletes them;
// m_headers holds plain pointers.
CStreamSelectionContentsWnd::~CStreamSelectionContentsWnd() = default;

void CStreamSelectionContentsWnd::SetLook(int borderWidth, COLORREF border, COLORREF background)
{
    m_borderWidth = borderWidth;
    m_border = border;
    m_background = background;
    update();
}

// Rows are parented to the list, not to their header, so they are deleted one by one while the
// header's vector can still be read. Deletion is immediate: Fill must not be reached from the
// handler of a row or header it would destroy.
void CStreamSelectionContentsWnd::clear()
{
    for (CStreamElementHeader *header : m_headers) {
        for (CStreamElement *row : header->Rows())
            delete row;
        delete header;
    }
    m_headers.clear();
}

// Kind 0 is video and 1 is audio; every other value gets the subtitles title.
CStreamElementHeader *CStreamSelectionContentsWnd::AddKindHeader(int kind)
{
    const QString title = kind == 0   ? dialogs::look::Text("spl_stream_selection_video", "Video")
                          : kind == 1 ? dialogs::look::Text("spl_stream_selection_audio", "Audio")
                                      : dialogs::look::Text("spl_stream_selection_text", "Subtitles");
    auto *header = new CStreamElementHeader(m_dialog, title, this);
    m_headers.push_back(header);
    return header;
}

CStreamElementHeader *CStreamSelectionContentsWnd::AddProgramHeader(int program)
{
    const QString title =
        QStringLiteral("%1 %2").arg(dialogs::look::Text("spl_stream_selection_program", "Program#")).arg(program);
    auto *header = new CStreamElementHeaderProgram(m_dialog, program, title, this);
    m_headers.push_back(header);
    return header;
}

// entry is an index into the dialog's GetEntries(), and the row keeps it for life.
void CStreamSelectionContentsWnd::AddStreamRow(CStreamElementHeader *header, int entry)
{
    header->Rows().push_back(new CStreamElement(m_dialog, entry, this));
}

void CStreamSelectionContentsWnd::Fill(int mode)
{
    clear();
    // Stored before RefreshRows below, which reads it to decide whether program boxes need
    // updating.
    m_mode = mode;
    const std::vector<StreamMenuItem> &entries = m_dialog.GetEntries();
    // Group key: the kind in Tracks mode, the program in Programs mode; groups in ascending order.
    std::map<int, std::vector<int>> groups;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const StreamMenuItem &e = entries[static_cast<std::size_t>(i)];
        // Kinds 1, 0, 1 in Tracks mode give group 0 with entry 1 and group 1 with entries 0 and 2,
        // so entries keep their order within a group.
        groups[mode == kTracks ? e.kind : e.program].push_back(i);
    }
    for (const auto &[key, members] : groups) {
        CStreamElementHeader *header = mode == kTracks ? AddKindHeader(key) : AddProgramHeader(key);
        for (int entry : members)
            AddStreamRow(header, entry);
        std::vector<CStreamElement *> &rows = header->Rows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The masks close the rows of a group into one box: of three rows the first gets 7,
            // the middle 5 and the last 13, while a single row gets all four sides, 15.
            int mask = CStreamElement::kLeft | CStreamElement::kRight;
            if (r == 0)
                mask |= CStreamElement::kTop;
            if (r + 1 == rows.size())
                mask |= CStreamElement::kBottom;
            rows[r]->SetBorderMask(mask);
        }
    }
    // The scroll position survives a refill. If the new content is shorter, UpdateScrollRange
    // lowers the bar's value, and the valueChanged handler lays the rows out a second time.
    LayoutRows();
    UpdateScrollRange();
    RefreshRows();
}

// The gap counts only between groups. With default heights, a group of two rows and a group of one
// need 32 + 94 + 5 + 32 + 47 = 210 pixels.
int CStreamSelectionContentsWnd::GetContentHeight() const
{
    int height = 0;
    for (std::size_t g = 0; g < m_headers.size(); ++g) {
        if (g > 0)
            height += kGroupGap;
        height += m_headers[g]->RowHeight();
        for (const CStreamElement *row : m_headers[g]->Rows())
            height += row->RowHeight();
    }
    return height;
}

// Decided from heights alone, not from the bar's visibility, so RowWidth is already right before
// UpdateScrollRange shows or hides the bar. A list without a size yet needs none.
bool CStreamSelectionContentsWnd::NeedsScrollBar() const
{
    return !rect().isEmpty() && height() < GetContentHeight();
}

int CStreamSelectionContentsWnd::RowWidth() const
{
    return std::max(0, width() - (NeedsScrollBar() ? m_scrollBar->width() : 0));
}

void CStreamSelectionContentsWnd::LayoutRows()
{
    const int w = RowWidth();
    // Scrolling shifts everything up: at position 40 a 32-pixel first header lies wholly above the
    // view and its first row starts at -8.
    int y = -m_scrollPos;
    for (CStreamElementHeader *header : m_headers) {
        header->setGeometry(0, y, w, header->RowHeight());
        y += header->RowHeight();
        for (CStreamElement *row : header->Rows()) {
            row->setGeometry(0, y, w, row->RowHeight());
            y += row->RowHeight();
        }
        y += kGroupGap;
    }
}

void CStreamSelectionContentsWnd::UpdateScrollRange()
{
    const bool needed = NeedsScrollBar();
    const int content = GetContentHeight();
    const int page = std::max(0, height());
    // Qt's range ends at the last top position: the Windows maximum less the page, plus one.
    const int last = std::max(0, content - page);
    // Content of 210 in a height of 150 gives a range of 0 to 60. Shrinking the range can make Qt
    // lower the value and emit valueChanged at once, so m_scrollPos may change during this call.
    m_scrollBar->setRange(0, needed ? last : 0);
    m_scrollBar->setPageStep(page);
    m_scrollBar->setGeometry(width() - m_scrollBar->width(), 0, m_scrollBar->width(), height());
    m_scrollBar->setVisible(needed);
    m_scrollPos = std::clamp(m_scrollPos, 0, needed ? last : 0);
    m_scrollBar->setValue(m_scrollPos);
}

void CStreamSelectionContentsWnd::OnVScroll(int code, int position)
{
    const int last = m_scrollBar->maximum();
    int pos = m_scrollPos;
    switch (code) {
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = position;
        break;
    case SB_LINEUP:
        pos -= kLineStep;
        break;
    case SB_PAGEUP:
        pos -= height();
        break;
    case SB_LINEDOWN:
        pos += kLineStep;
        break;
    case SB_PAGEDOWN:
        pos += height();
        break;
    default:
        break;
    }
    // Paging up from 100 in a list 150 high gives -50, which becomes 0. Codes not handled above
    // keep the current position.
    m_scrollPos = std::clamp(pos, 0, last);
    m_scrollBar->setValue(m_scrollPos);
    LayoutRows();
    update();
}

void CStreamSelectionContentsWnd::RefreshRows()
{
    for (CStreamElementHeader *header : m_headers)
        for (CStreamElement *row : header->Rows())
            row->Refresh();
    if (m_mode == kPrograms)
        RefreshProgramChecks();
}

void CStreamSelectionContentsWnd::RefreshProgramChecks()
{
    const std::vector<StreamMenuItem> &entries = m_dialog.GetEntries();
    // True when at least one row under the header has its preview (or edit) flag set. Entries are
    // indexed without a range check, so the rows must come from the current list.
    const auto any = [&entries](const CStreamElementHeader *header, bool preview) {
        for (const CStreamElement *row : header->Rows()) {
            const StreamMenuItem &e = entries[static_cast<std::size_t>(row->GetEntry())];
            if (preview ? e.preview : e.edit)
                return true;
        }
        return false;
    };
    bool anyPreview = false;
    bool anyEdit = false;
    for (const CStreamElementHeader *header : m_headers) {
        anyPreview = anyPreview || any(header, true);
        anyEdit = anyEdit || any(header, false);
    }
    // A program's box is checked exactly when every chosen stream belongs to it.
    for (CStreamElementHeader *header : m_headers) {
        auto *program = dynamic_cast<CStreamElementHeaderProgram *>(header);
        if (!program)
            continue;
        // If only program 1 has previewed streams, its box is checked and program 2's is not; if
        // both have some, neither is checked. anyPreview and anyEdit keep all boxes clear when
        // nothing is chosen.
        bool otherPreview = false;
        bool otherEdit = false;
        for (const CStreamElementHeader *other : m_headers) {
            if (other == header)
                continue;
            otherPreview = otherPreview || any(other, true);
            otherEdit = otherEdit || any(other, false);
        }
        program->SetChecks(anyPreview && !otherPreview, anyEdit && !otherEdit);
    }
}

void CStreamSelectionContentsWnd::RefreshThumbnails()
{
    for (CStreamElementHeader *header : m_headers)
        for (CStreamElement *row : header->Rows())
            row->ShowThumbnail();
}

// Kind headers have no boxes, so nothing happens in Tracks mode. Only existing boxes are changed;
// the next Fill creates new ones.
void CStreamSelectionContentsWnd::EnableProgramPreviewChecks(bool enable)
{
    for (CStreamElementHeader *header : m_headers)
        if (auto *program = dynamic_cast<CStreamElementHeaderProgram *>(header))
            program->PreviewBox()->setEnabled(enable);
}

void CStreamSelectionContentsWnd::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ColorFromRef(m_background));
}

void CStreamSelectionContentsWnd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The range comes first because the new height can lower the scroll position, which LayoutRows
    // then uses.
    UpdateScrollRange();
    m_scrollPos = m_scrollBar->value();
    LayoutRows();
}

void CStreamSelectionContentsWnd::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        m_dialog.ShowEditOnlyMenu(event->globalPosition().toPoint());
    QWidget::mouseReleaseEvent(event);
}

LRESULT CStreamSelectionContentsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL) {
        // The thumb position is read from the bar, since the message's high word carries only 16
        // bits.
        OnVScroll(LOWORD(wParam), m_scrollBar->value());
        return 0;
    }
    return Window::WindowProc(message, wParam, lParam);
}
