/*
 * Draws a horizontal slider from bitmap parts and turns mouse positions into values from 0 to
 * m_range. WindowProc records the pointer, converts x with PosFromX, moves the thumb through
 * MoveTo and reports through Notify. Painting goes the other way: XFromPos places the thumb and
 * the end of the fill, and GetThumbState picks the frame from the last recorded pointer. The track
 * and thumb bitmaps are set separately, and a part not yet set is not drawn.
 */
#include "controls/CSliderBase.h"

#include "platform/ui/InputTranslator.h"
#include "platform/ui/Painting.h"

#include <QPainter>

#include <algorithm>

namespace controls {

using platform::ui::LogicalSize;

CSliderBase::CSliderBase(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    hide();
    Attach(this);
}

CSliderBase::~CSliderBase()
{
    // The capture must not outlive the widget that holds it.
    if (platform::ui::GetCapture() == this)
        platform::ui::ReleaseCapture();
}

bool CSliderBase::Create(const QRect &rect, int id)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    RefreshTooltip();
    show();
    return true;
}

bool CSliderBase::SetTrackBitmaps(const QImage &bitmap, int left, int fill, int background, int right)
{
    if (bitmap.isNull())
        return false;
    // The parts lie side by side in the bitmap: widths 5, 1, 1 and 5 start at columns 0, 5, 6 and
    // 7. A null bitmap returned above, keeping the earlier parts.
    m_left = platform::ui::CutBitmapColumns(bitmap, 0, left);
    m_fill = platform::ui::CutBitmapColumns(bitmap, left, fill);
    m_background = platform::ui::CutBitmapColumns(bitmap, left + fill, background);
    m_right = platform::ui::CutBitmapColumns(bitmap, left + fill + background, right);
    m_partsSet = true;
    update();
    return true;
}

// The strip must hold four frames of equal width side by side; the thumb's geometry and painting
// divide its width by four.
bool CSliderBase::SetThumbBitmap(const QImage &strip)
{
    if (strip.isNull())
        return false;
    m_thumbAlpha = strip.hasAlphaChannel();
    m_thumb = m_thumbAlpha ? platform::ui::Premultiply(strip) : strip;
    m_thumbSet = true;
    update();
    return true;
}

int CSliderBase::GetBitmapHeight() const
{
    return m_partsSet ? LogicalSize(m_left).height() : 0;
}

QRect CSliderBase::GetTrackRect() const
{
    // An eighth of the strip is half a frame, so the thumb stays inside the widget at both ends. A
    // 64-wide strip in a 200-wide widget gives an inset of 8 and a track of 184.
    const int inset = m_thumbSet ? LogicalSize(m_thumb).width() / 8 : 0;
    return rect().adjusted(inset, 0, -inset, 0);
}

int CSliderBase::XFromPos(std::int64_t pos) const
{
    const QRect track = GetTrackRect();
    if (m_range <= 0)
        return track.left(); // no range: the thumb rests at the track's left
    // Multiplied in 64 bits, since width times position can exceed an int. With track left 8,
    // width 184 and range 100, position 50 gives 8 + 92 = 100. The position is not clamped here.
    return track.left() + static_cast<int>(static_cast<std::int64_t>(track.width()) * pos / m_range);
}

std::int64_t CSliderBase::PosFromX(int x) const
{
    const QRect track = GetTrackRect();
    if (track.width() <= 0 || m_range <= 0)
        return 0;
    // The reverse of XFromPos: x 100 gives 92 * 100 / 184 = 50. The clamp turns a pointer dragged
    // past either end into 0 or m_range.
    const std::int64_t pos = static_cast<std::int64_t>(x - track.left()) * m_range / track.width();
    return std::clamp<std::int64_t>(pos, 0, m_range);
}

QRect CSliderBase::GetThumbRect() const
{
    const QSize strip = m_thumbSet ? LogicalSize(m_thumb) : QSize();
    // Half a frame to the left of the position, so the thumb is centred on it. Without a thumb the
    // rectangle has no width and contains no point.
    const int left = XFromPos(m_pos) - strip.width() / 8;
    const int top = std::max((GetBitmapHeight() - strip.height()) / 2, 0);
    return QRect(left, top, strip.width() / 4, strip.height());
}

// The result is the frame's index in the strip: 0 normal, 1 dragged, 2 hovered, 3 disabled.
// Dragging with the pointer off the thumb gives 0.
int CSliderBase::GetThumbState(QPoint point) const
{
    if (!IsWindowEnabled())
        return 3;
    if (GetThumbRect().contains(point))
        return m_dragging ? 1 : 2;
    return 0;
}

// Stores the value as given, with no clamp and no Notify.
void CSliderBase::setPosition(std::int64_t pos)
{
    m_pos = pos;
    RefreshTooltip();
    update();
}

void CSliderBase::MoveTo(std::int64_t pos)
{
    setPosition(pos);
}

void CSliderBase::sendScroll(platform::ui::Window *target, bool post, std::uint16_t code)
{
    if (!target)
        return;
    // Only the low 16 bits fit: position 70000 arrives as 4464. The slider's handle in lParam
    // tells the receiver which slider sent it.
    const WPARAM wParam = MAKEWPARAM(code, static_cast<std::uint16_t>(m_pos & 0xFFFF));
    const LPARAM lParam = static_cast<LPARAM>(GetSafeHwnd().value());
    if (post)
        target->PostMessage(WM_HSCROLL, wParam, lParam);
    else
        target->SendMessage(WM_HSCROLL, wParam, lParam);
}

void CSliderBase::OnLeave()
{
    update();
}

void CSliderBase::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    if (m_partsSet) {
        // The background spans the full width and the end parts are drawn over it, so it has to
        // come first.
        p.drawImage(QRect(0, 0, width(), LogicalSize(m_background).height()), m_background);
        p.drawImage(QPoint(0, 0), m_left);
        const int lw = LogicalSize(m_left).width();
        const int fillTo = XFromPos(m_pos);
        // Near the start the position can still lie within the left part, where the fill would
        // have no positive width.
        if (fillTo > lw)
            p.drawImage(QRect(lw, 0, fillTo - lw, LogicalSize(m_fill).height()), m_fill);
        p.drawImage(QPoint(width() - LogicalSize(m_right).width(), 0), m_right);
    }
    if (m_thumbSet) {
        // The state at the pointer as the last mouse message placed it.
        m_lastThumbState = GetThumbState(m_lastPoint);
        const QSize strip = LogicalSize(m_thumb);
        const int fw = strip.width() / 4;
        const int ratio = platform::ui::PixelRatio(m_thumb);
        // The source is in bitmap pixels: frame 2 of a 64-wide strip at ratio 2 starts at 2 * 16 *
        // 2 = 64 and is 32 wide.
        const QRect source(m_lastThumbState * fw * ratio, 0, fw * ratio, strip.height() * ratio);
        p.drawImage(GetThumbRect(), m_thumb, source);
    }
    // Last, so that extras lie on top of track and thumb.
    DrawExtras(p);
}

// Ends a drag without moving the thumb or notifying; the position reached so far stays.
void CSliderBase::EndTracking()
{
    m_dragging = false;
    m_trackingLeave = false;
    if (platform::ui::GetCapture() == this)
        platform::ui::ReleaseCapture();
    update();
}

LRESULT CSliderBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        m_lastPoint = point;
        m_dragging = true;
        m_trackingLeave = true;
        if (CapturesMouse())
            platform::ui::SetCapture(this);
        // Saved before MoveTo overwrites it. Notify follows the move, so it reports the new
        // position; a press anywhere moves the thumb there.
        m_previousPos = m_pos;
        MoveTo(PosFromX(point.x()));
        Notify(SB_THUMBPOSITION);
        return DefWindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE: {
        m_lastPoint = point;
        m_trackingLeave = true;
        if (m_dragging) {
            MoveTo(PosFromX(point.x()));
            Notify(SB_THUMBTRACK);
            update();
        } else if (GetThumbState(point) != m_lastThumbState) {
            update();
        }
        return 0;
    }
    // Neither moves nor notifies: the position from the last press or move stands.
    case WM_LBUTTONUP:
        m_lastPoint = point;
        m_dragging = false;
        if (platform::ui::GetCapture() == this)
            platform::ui::ReleaseCapture();
        m_trackingLeave = false;
        update();
        return 0;
    case WM_MOUSELEAVE:
        m_trackingLeave = false;
        // Set before OnLeave asks for a repaint. The thumb's top is never below 0, so y -1 is
        // always off the thumb and the hover frame goes away.
        m_lastPoint = QPoint(-1, -1);
        OnLeave();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_ENABLE:
        // Shows or drops the disabled frame, which GetThumbState chooses from the enabled state.
        repaint();
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
