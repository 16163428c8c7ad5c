/*
 * Draws a strip with a thumb and turns mouse messages into commands for the parent. WindowProc
 * keeps the pushed, hover and last-point state, and paintEvent picks the frame from it. Input that
 * falls on the parent's splitter outside the thumb is handed over in the parent's coordinates, and
 * with forwarding on the parent gets presses, moves and releases as well. ThumbLead places the
 * thumb when drawing, ThumbRect when hit testing, so both must follow the same alignment rules.
 */
#include "controls/CSkinThinButton.h"

#include "controls/CMemDC.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Painting.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

namespace controls {

using platform::ui::Window;

CSkinThinButton::CSkinThinButton(QWidget *parent) : QWidget(parent)
{
    // Moves must arrive with no button held, or the hover state would never be set.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    Attach(this);
}

CSkinThinButton::~CSkinThinButton()
{
    if (Captured())
        platform::ui::ReleaseCapture();
}

bool CSkinThinButton::Create(const QRect &rect, int id, bool visible)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    setVisible(visible);
    return true;
}

// The direction is stored before the load, so a failed load keeps the old frames and thumb size
// but still takes the new direction.
bool CSkinThinButton::SetBitmap(int id, bool horizontal)
{
    m_horizontal = horizontal;
    const QImage strip = LoadSkinBitmap(id, "CSkinThinButton");
    if (strip.isNull())
        return false;
    const std::vector<QImage> cut = platform::ui::CutStrip(strip, 4); // normal, pressed, hover, disabled
    m_frames[kNormal] = cut[0];
    // The strip's order is not the Slot order: cut[1] is the pressed frame while kPressed is 2, so
    // each frame is assigned by name.
    m_frames[kPressed] = cut[1];
    m_frames[kHover] = cut[2];
    m_frames[kDisabled] = cut[3];
    m_thumbLength = platform::ui::LogicalSize(strip).width() / 4;
    m_thumbThickness = platform::ui::LogicalSize(strip).height();
    update();
    return true;
}

int CSkinThinButton::ThumbLead(int length) const
{
    if (m_alignment == 1)
        return 1;
    if (m_alignment == 2)
        return length - m_thumbLength - 1;
    // Centred with halves rounded up: length 101 and a thumb of 40 give 50.5 - 20 + 0.5 = 31. The
    // two end alignments leave one pixel free instead.
    return static_cast<int>(std::floor(length / 2.0 - m_thumbLength / 2.0 + 0.5));
}

QRect CSkinThinButton::ThumbRect() const
{
    if (m_horizontal) {
        const int left = ThumbLead(width());
        return QRect(QPoint(left, 0), QSize(m_thumbLength, m_thumbThickness));
    }
    // The near end is the bottom: alignment 1 puts the thumb there, 2 at the top.
    int top = static_cast<int>(std::floor(height() / 2.0 - m_thumbLength / 2.0 + 0.5));
    if (m_alignment == 2)
        top = 1;
    else if (m_alignment == 1)
        top = height() - m_thumbLength - 1;
    return QRect(QPoint(0, top), QSize(m_thumbThickness, m_thumbLength));
}

// Draws along x only; for a vertical button the caller has already turned the painter.
void CSkinThinButton::DrawStrip(QPainter &dc, int length, const QImage &frame) const
{
    if (frame.isNull())
        return;
    // Target rectangles are in logical units, source rectangles in the frame's own pixels. With
    // ratio 2 and a thumb 40 long, the last column starts at source x 78 and is 2 pixels wide.
    const int r = platform::ui::PixelRatio(frame);
    const int lead = ThumbLead(length);
    const int t = m_thumbThickness;
    const int l = m_thumbLength;
    // The frame's first column stretched before the thumb, its last column after it.
    dc.drawImage(QRect(0, 0, lead, t), frame, QRect(0, 0, r, t * r));
    // Covers what is left after the thumb: length 100, lead 30 and thumb 40 leave 30 from x 70.
    dc.drawImage(QRect(lead + l, 0, length - lead - l, t), frame, QRect((l - 1) * r, 0, r, t * r));
    dc.drawImage(QPoint(lead, 0), frame);
}

void CSkinThinButton::paintEvent(QPaintEvent *)
{
    // The pushed state follows the cursor while the mouse is held.
    if (m_mouseDown && Captured() && rect().contains(m_lastPoint) != m_pushed) {
        // SetPushed queues another paint, so this pass draws nothing. The next one finds the state
        // equal to the cursor's and goes on to draw.
        SetPushed(rect().contains(m_lastPoint));
        return;
    }
    QPainter painter(this);
    const QRect client = rect();
    CMemDC mem(painter, &client, true);
    int slot = kNormal;
    if (!IsWindowEnabled())
        slot = kDisabled;
    else if (m_pushed)
        slot = kPressed;
    else if (m_hover && !m_frames[kHover].isNull())
        slot = kHover;
    const QImage &frame = m_frames[static_cast<std::size_t>(slot)];
    if (m_horizontal) {
        DrawStrip(mem.painter(), client.width(), frame);
    } else {
        mem->save();
        // Maps strip point (x, y) to (y, height - x), so the strip's start lies at the bottom.
        // With alignment 1 the lead of 1 thus becomes a one-pixel gap below the thumb, as in
        // ThumbRect. Passing true keeps the transform the painter already has.
        mem->setTransform(QTransform().translate(0, client.height()).rotate(-90), true);
        DrawStrip(mem.painter(), client.height(), frame);
        mem->restore();
    }
}

bool CSkinThinButton::Captured() const
{
    return platform::ui::GetCapture() == this;
}

void CSkinThinButton::SetPushed(bool pushed)
{
    if (m_pushed == pushed)
        return;
    m_pushed = pushed;
    update();
}

bool CSkinThinButton::OnParentSplitter(QPoint point) const
{
    // A missing parent and a parent without the interface both give null here, which counts as no
    // splitter.
    auto *parent = dynamic_cast<IPanelSplitterHitTest *>(Window::FromWidget(parentWidget()));
    return parent && parent->HitTestPanelSplitter(mapToParent(point));
}

// The point is converted to the parent's client coordinates; wParam is sent as 0, so the parent
// gets no key or button flags.
void CSkinThinButton::SendToParent(UINT message, QPoint point)
{
    if (Window *parent = Window::FromWidget(parentWidget())) {
        const QPoint p = mapToParent(point);
        parent->SendMessage(message, 0, MAKEPOINTLPARAM(p.x(), p.y()));
    }
}

LRESULT CSkinThinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A disabled window gets no mouse input.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && !isEnabled())
        return 0;
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        m_lastPoint = point;
        // The thumb is tested first, so it wins where it overlaps the splitter. Only a press on
        // the thumb sets the pushed state.
        if (ThumbRect().contains(point)) {
            m_hover = false;
            platform::ui::SetCapture(this);
            SetPushed(true);
            m_mouseDown = true;
        } else if (OnParentSplitter(point)) {
            m_hover = false;
            SendToParent(message, point);
            // Returns before the forwarding step, or the parent would get the same press twice.
            return 0;
        }
        if (m_forwardMouse)
            SendToParent(message, point);
        return 0;
    case WM_MOUSEMOVE:
        m_lastPoint = point;
        if (!ThumbRect().contains(point) && OnParentSplitter(point)) {
            SendToParent(message, point);
            return 0;
        }
        if (m_mouseDown && Captured()) {
            // While held, the whole client area counts as inside, not just the thumb.
            SetPushed(rect().contains(point));
        } else if (ThumbRect().contains(point)) {
            if (!m_hover) {
                m_hover = true;
                repaint();
            }
        } else if (m_hover) {
            m_hover = false;
            repaint();
        }
        if (m_forwardMouse)
            SendToParent(message, point);
        return 0;
    case WM_LBUTTONUP: {
        m_lastPoint = point;
        m_mouseDown = false;
        // Read before SetPushed(false) below clears m_pushed. A click needs a press on the thumb
        // and a release anywhere in the client area.
        const bool clicked = m_pushed && rect().contains(point);
        if (Captured())
            platform::ui::ReleaseCapture();
        SetPushed(false);
        if (clicked)
            Window::NotifyCommand(this, BN_CLICKED);
        // Members are still read here, so the button must exist when NotifyCommand returns.
        if (m_forwardMouse)
            SendToParent(message, point);
        return 0;
    }
    case WM_MOUSELEAVE:
        m_hover = false;
        update();
        return 0;
    // Counts anywhere on the strip, not just on the thumb. It leaves m_pushed alone, so the
    // release after it adds no further command.
    case WM_LBUTTONDBLCLK:
        Window::NotifyCommand(this, BN_CLICKED);
        return 0;
    case WM_ENABLE:
        repaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
