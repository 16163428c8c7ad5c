/*
 * Draws check boxes and radio buttons from a grid of eight frames and keeps their state in
 * m_check. The mouse messages set m_mouseDown, m_hover and m_inside; CurrentFrame() turns these
 * and the enabled state into a column, and paintEvent() adds the row for m_check. Clicks do not
 * pass through the base's press and release: WindowProc() posts WM_COMMAND itself and then changes
 * the state through BM_SETCHECK. Messages it does not handle go on to CSkinButton.
 */
#include "controls/CSkinCheckButton.h"

#include "controls/CMemDC.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TextDraw.h"

#include <QPainter>

namespace controls {

using platform::ui::Window;

SkinTwoStateButton::SkinTwoStateButton(QWidget *parent, bool radio) : CSkinButton(parent), m_radio(radio)
{
    // Replaces the push button's default margins. SetBitmap() sets the left one again from the
    // frame width, so a left margin set before loading is lost.
    SetTextMargins(0, 0, 0, 0);
}

bool SkinTwoStateButton::SetBitmap(int id, bool alpha)
{
    m_alpha = alpha;
    const QImage grid = LoadSkinBitmap(id, m_radio ? "CSkinRadioButton" : "CSkinCheckButton");
    if (grid.isNull())
        return false;
    // Columns: normal, pressed, hover, disabled; rows: unchecked, checked.
    const std::vector<QImage> cells = platform::ui::CutGrid(grid, 4, 2);
    // The grid has pressed before hover, the slots the reverse. Row 1, column 1 is cell 5 and goes
    // to slot kPressed + 4 = 6.
    static constexpr int kColumnSlot[4] = {kNormal, kPressed, kHover, kDisabled};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QImage &cell = cells[static_cast<std::size_t>(row * 4 + column)];
            SetFrame(kColumnSlot[column] + row * 4, alpha ? platform::ui::Premultiply(cell) : cell);
        }
    }
    m_frameWidth = platform::ui::LogicalSize(grid).width() / 4;
    m_frameHeight = platform::ui::LogicalSize(grid).height() / 2;
    m_bitmapId = id;
    // Unlike the base, this load does not resize the widget, so its present height serves for the
    // default font.
    EnsureDefaultFont(WindowRectInParent().height());
    // A frame 16 wide puts the caption at 21.
    m_marginLeft = m_frameWidth + 5; // the caption sits right of the box
    return true;
}

void SkinTwoStateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect client = rect();
    CMemDC mem(painter, &client, true);
    mem->fillRect(client, platform::ui::ColorFromRef(m_bkColor));
    const int row = m_check != 0 ? 4 : 0;
    const int y = m_radio ? (client.height() - m_frameHeight) / 2 : 0;
    const Frame frame = CurrentFrame();
    // DrawBitmap() and the caption colour expect item state bits, so the frame is translated back.
    // Hover has no bit and passes as 0; CaptionColor() looks at m_hover itself.
    const UINT state = frame == Frame::Disabled ? ODS_DISABLED : frame == Frame::Pressed ? ODS_SELECTED : 0;
    DrawBitmap(mem.painter(), 0, y, client.width(), m_frameHeight, FrameAt(row + SlotOf(frame)), state);
}

CSkinButton::Frame SkinTwoStateButton::CurrentFrame() const
{
    const int row = m_check != 0 ? 4 : 0;
    if (!IsWindowEnabled())
        return Frame::Disabled;
    // m_inside is set by mouse moves, so a press counts as pressed only with the cursor known to
    // be inside. A missing pressed frame falls through to hover, then normal.
    if (m_inside && m_mouseDown && FrameInSlot(row + kPressed))
        return Frame::Pressed;
    if (m_inside && m_hover && FrameInSlot(row + kHover))
        return Frame::Hover;
    return Frame::Normal;
}

LRESULT SkinTwoStateButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A disabled window gets no mouse input.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && !isEnabled())
        return 0;
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        m_mouseDown = true;
        repaint();
        platform::ui::SetCapture(this);
        return 0;
    case WM_MOUSEMOVE:
        m_lastPoint = point;
        if (rect().contains(point)) {
            m_hover = true;
            if (!m_inside) {
                m_inside = true; // hover and leave tracking armed
                repaint();
            }
        } else if (m_inside) {
            // Reached while the capture delivers moves from outside. m_hover stays set, but
            // CurrentFrame() needs m_inside too and returns to normal.
            m_inside = false;
            update();
        }
        return 0;
    case WM_MOUSELEAVE:
        m_inside = false;
        m_hover = false;
        update();
        return 0;
    case WM_LBUTTONUP:
        if (platform::ui::GetCapture() == this)
            platform::ui::ReleaseCapture();
        if (rect().contains(point)) {
            // Posted, not sent: the BM_SETCHECK below runs before the parent handles the command,
            // so the parent reads the new state.
            if (Window *parent = Owner())
                platform::ui::MessageLoop::Post(parent->GetSafeHwnd(), WM_COMMAND,
                                                MAKEWPARAM(static_cast<std::uint16_t>(GetDlgCtrlID()), 0),
                                                static_cast<LPARAM>(GetSafeHwnd().value()));
            SendMessage(BM_SETCHECK, m_radio ? BST_CHECKED : (m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED));
        }
        m_mouseDown = false;
        update();
        return 0;
    case WM_LBUTTONDBLCLK:
        return SendMessage(WM_LBUTTONDOWN, wParam, lParam);
    case BM_SETCHECK:
        // update() just queues the paint, which therefore sees the value stored next.
        update();
        m_check = static_cast<UINT>(wParam);
        return 0;
    case BM_GETCHECK:
        return m_check;
    // Ignored, because the pressed look here comes from m_mouseDown and m_inside, not from
    // m_pushed.
    case BM_SETSTATE:
        return 0;
    default:
        // Includes WM_KILLFOCUS, where the base drops the capture and clears m_mouseDown.
        return CSkinButton::WindowProc(message, wParam, lParam);
    }
}

void CSkinCheckButton::DrawCaption(QPainter &dc, UINT itemState)
{
    const QString text = GetWindowText();
    if (text.isEmpty())
        return;
    // The text is not shortened as in the base; DrawText() gets the whole of it with this
    // rectangle.
    QRect r = CaptionRect();
    dc.save();
    dc.setPen(CaptionColor(itemState));
    dc.setFont(CaptionFont());
    UINT format = DT_LEFT;
    if ((m_textAlign & 0xF) == TA_RIGHT)
        format = DT_RIGHT;
    else if ((m_textAlign & 0xF) == TA_CENTER)
        format = DT_CENTER;
    platform::ui::DrawText(dc, text, r, format | DT_TOP);
    dc.restore();
}

} // namespace controls
