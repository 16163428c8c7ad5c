/*
 * Draws the rows and headings of a stream list and passes clicks on their check boxes to the
 * dialog behind IStreamSelectionChecks. A row keeps only a reference to that dialog and an entry
 * index, and reads titles, check states and thumbnail from GetEntries, so the dialog must outlive
 * the row and the index must stay valid. A click calls the dialog, and Refresh copies an entry's
 * state back into the row's controls. A program heading has no entry to read and gets its state
 * through SetChecks.
 */
#include "dialogs/CStreamElement.h"

#include "dialogs/IStreamSelectionChecks.h"
#include "dialogs/ConfirmationLook.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IMainView.h"

#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"

#include <QPainter>

using namespace platform::ui;

namespace {

constexpr COLORREF kNormal = RGB(49, 49, 49);
constexpr COLORREF kPreviewed = RGB(70, 70, 70);
constexpr COLORREF kEdge = RGB(26, 26, 26);

LOGFONTW rowFont(int weight)
{
    return dialogs::look::Font(QStringLiteral("Tahoma"), -12, weight);
}

// The box has no text of its own, only a bitmap and a tooltip. Its id is what the parent's
// WindowProc later finds in the low word of WM_COMMAND, which tells preview from edit.
controls::CSkinCheckButton *makeBox(QWidget *parent, int id, int bitmap, const QString &tooltip)
{
    auto *box = new controls::CSkinCheckButton(parent);
    box->Create(QString(), QRect(0, 0, 18, 18), id);
    box->SetBitmap(bitmap, true);
    box->SetBkColor(kNormal);
    box->SetTooltipText(tooltip);
    return box;
}

// The rectangle is a placeholder; the owner's resizeEvent gives the label its real place.
controls::CSkinStatic *makeLabel(QWidget *parent, const LOGFONTW &font)
{
    auto *label = new controls::CSkinStatic(parent);
    label->Create(QString(), QRect(0, 0, 10, 16), 0);
    label->SetFont(&font);
    label->SetTextColor(dialogs::ViewTextColor(0));
    label->SetBkColor(kNormal, true);
    label->SetSingleLine(true);
    // A long text keeps its start and ends in an ellipsis; the tooltip shows it whole.
    label->SetCut(false);
    label->SetEndEllipsis(true);
    return label;
}

// Sets the look of the box and accepts null for one that has not been made.
void setCheck(controls::CSkinCheckButton *box, bool checked)
{
    if (box)
        box->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace

// ---- CStreamElement ----

CStreamElement::CStreamElement(IStreamSelectionChecks &dialog, int entry, QWidget *parent)
    : QWidget(parent), m_dialog(dialog), m_entry(entry), m_background(kNormal)
{
    Attach(this);
    const StreamMenuItem &e = m_dialog.GetEntries()[static_cast<std::size_t>(entry)];
    // Kind 0 marks a video stream. Only such a row reserves room for a thumbnail; in others the
    // text starts right after the boxes.
    m_video = e.kind == 0;
    m_preview =
        makeBox(this, dialogs::streamSelection::kPreviewBox, 526,
                dialogs::look::Text("spl_stream_selection_ed_stream_preview", "Enable/disable stream for preview"));
    m_edit =
        makeBox(this, dialogs::streamSelection::kEditBox, 525,
                dialogs::look::Text("spl_stream_selection_ed_stream_editing", "Enable/disable stream for editing"));
    m_title = makeLabel(this, rowFont(FW_NORMAL));
    m_details = makeLabel(this, rowFont(FW_NORMAL));
    m_details->SetTextColor(dialogs::ViewTextColor(2));
    m_title->SetText(e.title);
    m_details->SetText(e.details);
    m_title->SetTooltipText(e.title);
    m_details->SetTooltipText(e.details);
    // Sized after the boxes and labels exist, because resizeEvent checks only m_preview before it
    // moves them all.
    resize(parent ? parent->width() : 200, kHeight);
    Refresh();
    show();
}

// With a box 18 wide the picture starts at x = 29, which is 5 past the box's right end at 24. Rows
// without video get an empty rectangle.
QRect CStreamElement::ThumbnailRect() const
{
    const int w = m_preview ? m_preview->width() : 18;
    return m_video ? QRect(w + 11, 3, IStreamSelectionChecks::kThumbnailWidth, IStreamSelectionChecks::kThumbnailHeight)
                   : QRect();
}

void CStreamElement::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_preview)
        return;
    m_preview->move(6, 5);
    m_edit->move(6, 26);
    // QRect::right() is the last column inside the rectangle, hence the + 1 before the gap of 10.
    // Without a thumbnail and with a box 18 wide, x is 34.
    const int x = m_video ? ThumbnailRect().right() + 1 + 10 : m_preview->width() + 16;
    // A row narrower than its margins gives a width of 0 and not a negative one. At a row width of
    // 200 and x = 34 the text gets 160.
    const int textWidth = std::max(0, width() - x - 6);
    m_title->setGeometry(x, 7, textWidth, 16);
    m_details->setGeometry(x, 25, textWidth, 18);
}

// Has to run after the entry's flags change, since the row does not watch them. A previewed row
// gets a lighter background, and the labels and boxes need the same colour because each has a
// background of its own that would otherwise stand out.
void CStreamElement::Refresh()
{
    const StreamMenuItem &e = m_dialog.GetEntries()[static_cast<std::size_t>(m_entry)];
    setCheck(m_preview, e.preview != 0);
    m_preview->setEnabled(e.previewEnabled != 0);
    setCheck(m_edit, e.edit != 0);
    m_edit->setEnabled(e.editEnabled != 0);
    m_background = e.preview ? kPreviewed : kNormal;
    m_title->SetBkColor(m_background, true);
    m_details->SetBkColor(m_background, true);
    m_preview->SetBkColor(m_background);
    m_edit->SetBkColor(m_background);
    m_preview->update();
    m_edit->update();
    update();
}

// Repaints the picture's area only. The image is read from the entry while painting, so it must be
// stored there before this call.
void CStreamElement::ShowThumbnail()
{
    if (m_video)
        update(ThumbnailRect());
}

void CStreamElement::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, ColorFromRef(m_background));
    if (m_video) {
        const QRect thumb = ThumbnailRect();
        const QImage &picture = m_dialog.GetEntries()[static_cast<std::size_t>(m_entry)].thumbnail;
        // The dark fill stays visible as a placeholder while the entry has no picture. A picture
        // is scaled to the rectangle, whatever its own size.
        painter.fillRect(thumb, ColorFromRef(kEdge));
        if (!picture.isNull())
            painter.drawImage(thumb, picture);
    }
    // Edges are drawn after the fill, which would cover them otherwise. The mask picks the sides,
    // so neighbouring rows can share one line.
    painter.setPen(QPen(ColorFromRef(kEdge), 1));
    if (m_borderMask & kLeft)
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
    if (m_borderMask & kTop)
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
    if (m_borderMask & kRight)
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    if (m_borderMask & kBottom)
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

LRESULT CStreamElement::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A preview click asks the dialog to toggle the entry, while an edit click hands over the
    // state the box shows now. Other commands are swallowed as well: WM_COMMAND does not reach the
    // base class.
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) == dialogs::streamSelection::kPreviewBox)
            m_dialog.TogglePreviewCheck(m_entry, true);
        else if (LOWORD(wParam) == dialogs::streamSelection::kEditBox)
            m_dialog.SetEditCheck(m_entry, m_edit->GetCheck() == BST_CHECKED ? 1 : 0, true);
        return 0;
    }
    return Window::WindowProc(message, wParam, lParam);
}

// ---- CStreamElementHeader ----

CStreamElementHeader::CStreamElementHeader(IStreamSelectionChecks &dialog, const QString &title, QWidget *parent)
    : QWidget(parent), m_dialog(dialog)
{
    Attach(this);
    m_title = makeLabel(this, rowFont(FW_BOLD));
    m_title->SetText(title);
    resize(parent ? parent->width() : 200, kHeight);
    show();
}

CStreamElementHeader::~CStreamElementHeader() = default;

QString CStreamElementHeader::GetTitle() const
{
    return m_title ? m_title->GetWindowText() : QString();
}

void CStreamElementHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Leaves 11 pixels on the left and 15 on the right, and one row at the top and bottom so that
    // the label does not cover the border.
    m_title->setGeometry(11, 1, std::max(0, width() - 26), std::max(0, height() - 2));
}

void CStreamElementHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(kNormal));
    painter.setPen(QPen(ColorFromRef(kEdge), 1));
    // The bottom edge falls outside: the box runs on into the rows.
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

// ---- CStreamElementHeaderProgram ----

CStreamElementHeaderProgram::CStreamElementHeaderProgram(IStreamSelectionChecks &dialog, int program,
                                                         const QString &title, QWidget *parent)
    : CStreamElementHeader(dialog, title, parent), m_program(program)
{
    m_preview =
        makeBox(this, dialogs::streamSelection::kPreviewBox, 528,
                dialogs::look::Text("spl_stream_selection_ed_program_preview", "Enable/disable program for preview"));
    m_edit =
        makeBox(this, dialogs::streamSelection::kEditBox, 527,
                dialogs::look::Text("spl_stream_selection_ed_program_editing", "Enable/disable program for editing"));
    // While the base constructor runs, a resize can reach only the base version, which knows
    // nothing of the boxes. The layout is therefore done again by hand; the override does not use
    // its event, so null will do.
    resizeEvent(nullptr);
}

void CStreamElementHeaderProgram::resizeEvent(QResizeEvent *)
{
    if (!m_preview)
        return;
    m_preview->move(6, 7);
    // With boxes 18 wide, edit is at 18 + 8 + 6 = 32 and ends at 50, so the title starts at 55. In
    // a heading 200 wide the title gets 200 - 50 - 31 = 119.
    m_edit->move(m_preview->width() + 8 + 6, 7);
    const int x = m_edit->geometry().right() + 1 + 5;
    m_title->setGeometry(x, 8, std::max(0, width() - (m_edit->geometry().right() + 1) - 31), 16);
}

// Changes only what the boxes show and makes no call to the dialog. repaint() draws at once, where
// update() would wait for the event loop.
void CStreamElementHeaderProgram::SetChecks(bool preview, bool edit)
{
    setCheck(m_preview, preview);
    setCheck(m_edit, edit);
    m_preview->repaint();
    m_edit->repaint();
}

// The program number goes to the dialog with fixed arguments, and the state of the clicked box is
// not read here. As in the rows, WM_COMMAND ends here whatever its id.
LRESULT CStreamElementHeaderProgram::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) == dialogs::streamSelection::kPreviewBox)
            m_dialog.SetProgramPreview(m_program, 1, true);
        else if (LOWORD(wParam) == dialogs::streamSelection::kEditBox)
            m_dialog.SetProgramEdit(m_program, 1, true);
        return 0;
    }
    return CStreamElementHeader::WindowProc(message, wParam, lParam);
}
