/*
 * Runs a skinned scroll bar on two sets of state: Qt's range and value, and the Windows style m_si
 * from which geometry, hit tests and painting are computed. Mouse and timer messages enter through
 * WindowProc, change the Qt value and then send a scroll message to the target, so that a receiver
 * finds the new position in the bar. Changes made on the Qt side come back through sliderChange
 * and syncFromQt; m_syncing blocks that path while WindowProc itself writes to Qt. At the end, two
 * functions put a pair of these bars on a scroll area or replace them with plain ones.
 */
#include "controls/CSkinScrollBar.h"

#include "controls/ControlIds.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Painting.h"

#include <QAbstractScrollArea>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace controls {

using platform::ui::Window;

namespace {

constexpr int kRowNormal = 0;
constexpr int kRowHover = 1;
constexpr int kRowPressed = 2;

// The skin's corner square between the two bars.
class SkinCorner : public QWidget
{
public:
    SkinCorner(QWidget *parent, QImage image) : QWidget(parent), m_image(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(rect(), m_image);
    }

private:
    QImage m_image;
};

} // namespace

// Two full arrows need more than 2 * w; a shorter bar is split in halves. With d = 20 and w = 16
// each arrow is 10 long and the track is 0.
int CSkinScrollBar::Geometry::arrow() const
{
    return d - 2 * w > 0 ? w : d / 2;
}

int CSkinScrollBar::Geometry::track() const
{
    return std::max(d - 2 * w, 0);
}

// The thumb takes the page's share of the track, at least 6 pixels. With a track of 100, range 0
// to 99 and page 10 it is 100 * 10 / 100 = 10. A track under 6 has no thumb (0). The sums are
// 64-bit so that a full int range does not overflow.
int CSkinScrollBar::Geometry::thumbLength() const
{
    const int t = track();
    if (t < 6)
        return 0;
    const std::int64_t r = static_cast<std::int64_t>(si.nMax) - si.nMin;
    const std::int64_t h = static_cast<std::int64_t>(t) * si.nPage / (r + 1);
    return static_cast<int>(std::max<std::int64_t>(h, 6));
}

int CSkinScrollBar::Geometry::thumbStart(bool forHitTest) const
{
    const int a = arrow(), t = track(), h = thumbLength();
    // The number of steps the position can take: range 0 to 99 with page 10 gives 90. At 0 or less
    // there is nothing to scroll; the hit test then centres the thumb, while part() puts it right
    // after the first arrow.
    const std::int64_t span = static_cast<std::int64_t>(si.nMax) - si.nMin - si.nPage + 1;
    if (span <= 0)
        return forHitTest ? a + (t - h) / 2 : a;
    // Measured from the minimum, so that a range not starting at 0 places the thumb right.
    const std::int64_t pos = std::clamp<std::int64_t>((dragging ? si.nTrackPos : si.nPos) - si.nMin, 0, span);
    // The thumb's start travels over the track less its own length: with track 100, thumb 10,
    // arrow 16, span 90 and position 45 it starts at 16 + 90 * 45 / 90 = 61.
    const int room = t - h > 0 ? t - h : t;
    return a + static_cast<int>(room * pos / span);
}

// The five parts adjoin and share their ends, so a page part is empty when the thumb touches its
// arrow. An unknown code gives an empty part.
std::pair<int, int> CSkinScrollBar::Geometry::part(int code) const
{
    const int a = arrow(), start = thumbStart(false), end = start + thumbLength();
    switch (code) {
    case SB_LINEUP:
        return {0, a};
    case SB_PAGEUP:
        return {a, start};
    case SB_THUMBTRACK:
        return {start, end};
    case SB_PAGEDOWN:
        return {end, d - a};
    case SB_LINEDOWN:
        return {d - a, d};
    default:
        return {0, 0};
    }
}

// Tests the ends in rising order, so each comparison relies on the ones before it. There is no
// upper limit: a point beyond the far end reads as SB_LINEDOWN, which is why the hover code checks
// rect() first.
int CSkinScrollBar::Geometry::hitTest(int at) const
{
    const int a = arrow(), start = thumbStart(true), end = start + thumbLength();
    if (at < 0)
        return kNone;
    if (at < a)
        return SB_LINEUP;
    if (at < start)
        return SB_PAGEUP;
    if (at < end)
        return SB_THUMBTRACK;
    if (at < d - a)
        return SB_PAGEDOWN;
    return SB_LINEDOWN;
}

CSkinScrollBar::CSkinScrollBar(Qt::Orientation orientation, QWidget *parent, QWidget *target)
    : QScrollBar(orientation, parent), m_target(target)
{
    setMouseTracking(true);
    // -1 marks that no drag is running; SBM_GETSCROLLINFO reports the position instead of it.
    m_si.nTrackPos = -1;
    syncFromQt();
    Attach(this);
}

CSkinScrollBar::~CSkinScrollBar()
{
    // The capture must not go on naming a bar that is being destroyed.
    if (platform::ui::GetCapture() == this)
        platform::ui::ReleaseCapture();
}

bool CSkinScrollBar::SetBitmap(const QImage &skin)
{
    if (skin.isNull())
        return false;
    m_cells = platform::ui::CutGrid(skin, 9, 3);
    // Parts are square, so a ninth of the skin's logical width serves as both part length and bar
    // thickness.
    m_w = platform::ui::LogicalSize(skin).width() / 9;
    if (vertical())
        setFixedWidth(m_w);
    else
        setFixedHeight(m_w);
    update();
    return true;
}

QImage CSkinScrollBar::cell(int column, int row) const
{
    // Cells are stored row by row: column 6 of the pressed row is 2 * 9 + 6 = 24. Before a skin is
    // set the result is a null image.
    const std::size_t i = static_cast<std::size_t>(row * 9 + column);
    return i < m_cells.size() ? m_cells[i] : QImage();
}

CSkinScrollBar::Geometry CSkinScrollBar::partGeometry() const
{
    Geometry g;
    g.d = vertical() ? height() : width();
    g.w = m_w;
    g.si = m_si;
    g.dragging = m_dragging;
    return g;
}

QRect CSkinScrollBar::GetPartRect(int code) const
{
    const auto [start, end] = partGeometry().part(code);
    return vertical() ? QRect(0, start, m_w, end - start) : QRect(start, 0, end - start, m_w);
}

int CSkinScrollBar::HitTest(QPoint point) const
{
    return partGeometry().hitTest(along(point));
}

// The highest position the bar can reach, which is Qt's maximum: 99 - 10 + 1 = 90 for range 0 to
// 99 and page 10. A page larger than the range gives the minimum.
int CSkinScrollBar::lastPosition() const
{
    return std::max(m_si.nMax - static_cast<int>(m_si.nPage) + 1, m_si.nMin);
}

void CSkinScrollBar::syncFromQt()
{
    m_si.nMin = minimum();
    m_si.nPage = static_cast<UINT>(std::max(pageStep(), 0));
    // The Windows maximum includes the last page, Qt's does not: a Qt maximum of 90 with page step
    // 10 becomes 99, and lastPosition() turns it back into 90.
    m_si.nMax = maximum() + std::max(pageStep(), 1) - 1;
    m_si.nPos = value();
    setEnabled(m_si.nMax >= static_cast<int>(m_si.nPage) && maximum() > minimum());
}

void CSkinScrollBar::sliderChange(SliderChange change)
{
    QScrollBar::sliderChange(change);
    // While WindowProc copies m_si into Qt, each setter lands here with the others still pending;
    // syncing then would overwrite m_si with a mix of old and new values.
    if (!m_syncing)
        syncFromQt();
    update();
}

void CSkinScrollBar::send(int code, int position)
{
    // The low word carries the position; receivers read the whole one from the bar.
    if (Window *target = Window::FromWidget(m_target))
        target->SendMessage(vertical() ? WM_VSCROLL : WM_HSCROLL,
                            MAKEWPARAM(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(position)),
                            static_cast<LPARAM>(GetSafeHwnd().value()));
}

// Moves the Qt value first, which updates m_si through sliderChange, and only then reports. The
// message is sent even if the value was already at its end and did not move.
void CSkinScrollBar::scrollBy(int code)
{
    switch (code) {
    case SB_LINEUP:
        triggerAction(SliderSingleStepSub);
        break;
    case SB_LINEDOWN:
        triggerAction(SliderSingleStepAdd);
        break;
    case SB_PAGEUP:
        triggerAction(SliderPageStepSub);
        break;
    case SB_PAGEDOWN:
        triggerAction(SliderPageStepAdd);
        break;
    default:
        break;
    }
    send(code, 0);
}

void CSkinScrollBar::onTimer()
{
    // A pointer that has left the pressed part only pauses the repeat: the timer goes on, and
    // scrolling resumes when the pointer returns.
    if (m_pressed == kNone || m_pressedLeft)
        return;
    bool stop = false;
    if (m_pressed == SB_LINEUP)
        stop = m_si.nPos <= m_si.nMin;
    else if (m_pressed == SB_LINEDOWN)
        stop = m_si.nPos >= lastPosition();
    else {
        // A held page part scrolls until the thumb arrives under the pointer or the range ends;
        // without the first test the thumb would run past the pointer.
        stop = HitTest(m_lastPoint) == SB_THUMBTRACK || (m_si.nPos <= m_si.nMin && m_pressed == SB_PAGEUP) ||
               (m_si.nPos >= lastPosition() && m_pressed == SB_PAGEDOWN);
    }
    if (stop) {
        KillTimer(scrollBar::kRepeatTimer);
        m_fastRepeat = false;
        return;
    }
    scrollBy(m_pressed);
}

LRESULT CSkinScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // The wheel message is left out because its coordinates are relative to the screen, and
    // onTimer needs a point in the bar.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL)
        m_lastPoint = point;
    switch (message) {
    case WM_LBUTTONDOWN: {
        if (!isEnabled())
            return 0;
        // With the capture held, moves and the release still arrive when the pointer is outside
        // the bar.
        platform::ui::SetCapture(this);
        const int part = HitTest(point);
        if (part == SB_THUMBTRACK) {
            m_dragging = true;
            m_dragStart = point;
            m_dragStartPos = m_si.nPos;
            // Once m_dragging is set the geometry reads nTrackPos, so it must start at the current
            // position or the thumb would jump.
            m_si.nTrackPos = m_si.nPos;
        } else if (part != kNone) {
            m_pressed = part;
            m_pressedLeft = false;
            // The first step comes at once, the next after 500 ms, the following ones every 100
            // ms.
            scrollBy(part);
            SetTimer(scrollBar::kDelayTimer, 500);
        }
        update();
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        return 0;
    case WM_TIMER:
        if (wParam == scrollBar::kDelayTimer) {
            KillTimer(scrollBar::kDelayTimer);
            SetTimer(scrollBar::kRepeatTimer, 100);
            m_fastRepeat = true;
            // Called directly so that the first repeat falls at 500 ms and not one repeat interval
            // later.
            onTimer();
        } else if (wParam == scrollBar::kRepeatTimer) {
            onTimer();
        }
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragging) {
            const Geometry g = partGeometry();
            const int room = g.track() - g.thumbLength();
            const std::int64_t span = static_cast<std::int64_t>(m_si.nMax) - m_si.nMin - m_si.nPage + 1;
            const int offset = along(point) - along(m_dragStart);
            // The reverse of thumbStart, measured from the press and not from the last move, so
            // that rounding does not add up. With range 0 to 999, page 100 and a track of 100 the
            // thumb is 10, room 90 and span 900, so 9 pixels move 9 * 900 / 90 = 90 positions.
            // Without room the position stays.
            std::int64_t track = m_dragStartPos + (room > 0 ? offset * span / room : 0);
            track = std::clamp<std::int64_t>(track, m_si.nMin, lastPosition());
            // Several pixels may map to one position; the target hears only of a changed one.
            if (track != m_si.nTrackPos) {
                m_si.nTrackPos = static_cast<int>(track);
                // Qt's value follows the drag, but m_si.nPos keeps the position from the press
                // until the button is released.
                m_syncing = true;
                setSliderPosition(m_si.nTrackPos);
                m_syncing = false;
                send(SB_THUMBTRACK, m_si.nTrackPos);
                update();
            }
        } else if (m_pressed != kNone) {
            // The part is measured again on each move, because the thumb's steps change the length
            // of the page parts.
            const auto [start, end] = partGeometry().part(m_pressed);
            const int at = along(point);
            m_pressedLeft = at < start || at >= end || !rect().contains(point);
            update();
        } else {
            const int hot = rect().contains(point) ? HitTest(point) : kNone;
            if (hot != m_hot) {
                m_hot = hot;
                update();
            }
        }
        return 0;
    case WM_MOUSELEAVE:
        // A drag or a held part keeps its look when the pointer leaves; the button release ends
        // it.
        if (!m_dragging && m_pressed == kNone && m_hot != kNone) {
            m_hot = kNone;
            update();
        }
        return 0;
    case WM_LBUTTONUP:
        if (platform::ui::GetCapture() == this)
            platform::ui::ReleaseCapture();
        if (m_dragging) {
            m_dragging = false;
            // The track position must be read before it is reset to -1. The value is set and nPos
            // read back before the message goes out, so the receiver sees the final state.
            const int track = m_si.nTrackPos;
            m_si.nTrackPos = -1;
            m_syncing = true;
            setValue(track);
            m_syncing = false;
            m_si.nPos = value();
            send(SB_THUMBPOSITION, track);
            m_hot = HitTest(point) == SB_THUMBTRACK ? SB_THUMBTRACK : kNone;
        } else if (m_pressed != kNone) {
            KillTimer(scrollBar::kRepeatTimer);
            KillTimer(scrollBar::kDelayTimer);
            m_fastRepeat = false;
            m_pressed = kNone;
        }
        update();
        return 0;
    case WM_MOUSEWHEEL:
        // Handled apart because the default branch swallows the remaining mouse messages.
        return DefWindowProc(message, wParam, lParam);
    case SBM_SETSCROLLINFO: {
        const auto *si = reinterpret_cast<const SCROLLINFO *>(lParam);
        if (!si)
            return 0;
        // Only the fields named in the mask change; the others keep their values, so a caller may
        // set the position alone.
        if (si->fMask & SIF_RANGE) {
            m_si.nMin = si->nMin;
            m_si.nMax = si->nMax;
        }
        if (si->fMask & SIF_PAGE)
            m_si.nPage = si->nPage;
        if (si->fMask & SIF_POS)
            m_si.nPos = si->nPos;
        m_syncing = true;
        // Qt gets the last reachable position as its maximum, not nMax: range 0 to 99 with page 10
        // becomes 0 to 90. The value read back afterwards is the one Qt accepted.
        setRange(m_si.nMin, lastPosition());
        setPageStep(static_cast<int>(m_si.nPage));
        setValue(std::clamp(m_si.nPos, m_si.nMin, lastPosition()));
        m_syncing = false;
        m_si.nPos = value();
        // Range 0 to 9 with page 10 fits whole and disables the bar; 0 to 10 leaves one step and
        // enables it.
        setEnabled(m_si.nMax >= static_cast<int>(m_si.nPage));
        if (wParam)
            update();
        return 1;
    }
    case SBM_GETSCROLLINFO: {
        auto *si = reinterpret_cast<SCROLLINFO *>(lParam);
        if (!si)
            return 0;
        if (si->fMask & SIF_RANGE) {
            si->nMin = m_si.nMin;
            si->nMax = m_si.nMax;
        }
        if (si->fMask & SIF_PAGE)
            si->nPage = m_si.nPage;
        if (si->fMask & SIF_POS)
            si->nPos = m_si.nPos;
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = m_dragging ? m_si.nTrackPos : m_si.nPos;
        return 1;
    }
    default:
        if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
            return 0; // the bar's own mouse handling is ours
        return DefWindowProc(message, wParam, lParam);
    }
}

void CSkinScrollBar::paintEvent(QPaintEvent *)
{
    if (m_cells.empty() || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    // The horizontal bar's four columns follow the vertical bar's four.
    const int base = vertical() ? 0 : 4;
    // Only the thumb and the arrows have a pressed look. An arrow loses it while the pointer is
    // off it, in step with the paused repeat.
    const auto rowOf = [&](int part) {
        if (part == SB_THUMBTRACK && m_dragging)
            return kRowPressed;
        if (part == m_pressed && !m_pressedLeft && (part == SB_LINEUP || part == SB_LINEDOWN))
            return kRowPressed;
        return part == m_hot && isEnabled() ? kRowHover : kRowNormal;
    };
    // Arrows, stretched when shorter than a part.
    for (const int part : {SB_LINEUP, SB_LINEDOWN}) {
        const QRect r = GetPartRect(part);
        if (!r.isEmpty())
            p.drawImage(r, cell(base + (part == SB_LINEUP ? 0 : 1), rowOf(part)));
    }
    // Page parts: the track square tiled, cut at the ends. A bar with nothing to scroll shows its
    // whole track and no thumb.
    const QImage track = cell(base + 3, kRowNormal);
    std::vector<QRect> pages;
    if (isEnabled()) {
        pages = {GetPartRect(SB_PAGEUP), GetPartRect(SB_PAGEDOWN)};
    } else {
        const QRect first = GetPartRect(SB_LINEUP), last = GetPartRect(SB_LINEDOWN);
        // QRect's right and bottom are inclusive, hence the - 1: arrows ending at 15 and starting
        // at 116 leave 100 pixels.
        pages = {vertical() ? QRect(0, first.bottom() + 1, width(), last.top() - first.bottom() - 1)
                            : QRect(first.right() + 1, 0, last.left() - first.right() - 1, height())};
    }
    for (const QRect &r : pages) {
        if (r.isEmpty())
            continue;
        p.save();
        // The last tile usually reaches past the part; the clip keeps it off the thumb or arrow.
        p.setClipRect(r);
        for (int at = vertical() ? r.top() : r.left(); at < (vertical() ? r.bottom() + 1 : r.right() + 1); at += m_w)
            p.drawImage(vertical() ? QPoint(0, at) : QPoint(at, 0), track);
        p.restore();
    }
    // The thumb: 3-pixel caps, the rows between them tiled, the grip centred unstretched.
    const QRect thumb = GetPartRect(SB_THUMBTRACK);
    if (thumb.isEmpty() || m_w < 8 || !isEnabled())
        return;
    const QImage src = cell(base + 2, rowOf(SB_THUMBTRACK));
    const int len = vertical() ? thumb.height() : thumb.width();
    // piece() cuts along the bar from the skin cell, place() puts the cut at an offset from the
    // thumb's start; both span the full thickness.
    const auto piece = [&](int from, int size) {
        return vertical() ? QRect(0, from, m_w, size) : QRect(from, 0, size, m_w);
    };
    const auto place = [&](int at, int size) {
        return vertical() ? QRect(thumb.left(), thumb.top() + at, m_w, size)
                          : QRect(thumb.left() + at, thumb.top(), size, m_w);
    };
    // Source rectangles count the image's real pixels, target ones logical pixels: at ratio 2 a
    // 3-pixel cap is read from 6 pixels.
    const int ratio = platform::ui::PixelRatio(src);
    const auto srcRect = [&](const QRect &r) {
        return QRect(r.topLeft() * ratio, r.size() * ratio);
    };
    p.save();
    p.setClipRect(thumb);
    // The last body tile may run into the end cap, so the caps are drawn after it. For length 10
    // the tiles cover 3 to 9 and the end cap then covers 7 to 10. At the minimum of 6 the two caps
    // meet and there is no body.
    for (int at = 3; at < len - 3; at += 3)
        p.drawImage(place(at, 3), src, srcRect(piece(3, 3)));
    p.drawImage(place(0, 3), src, srcRect(piece(0, 3)));
    p.drawImage(place(len - 3, 3), src, srcRect(piece(m_w - 3, 3)));
    // The grip is the cell without its caps, 10 pixels for a part of 16, and is left out when the
    // thumb is not longer than that.
    const int grip = m_w - 6;
    if (grip > 0 && len > grip)
        p.drawImage(place((len - grip) / 2, grip), src, srcRect(piece(3, grip)));
    p.restore();
}

bool AttachSkinScrollBars(QAbstractScrollArea *area, const QImage &skin)
{
    if (!area || skin.isNull())
        return false;
    auto *v = new CSkinScrollBar(Qt::Vertical, area, area);
    auto *h = new CSkinScrollBar(Qt::Horizontal, area, area);
    v->SetBitmap(skin);
    h->SetBitmap(skin);
    // The area takes ownership of the new bar and deletes the one it had.
    area->setVerticalScrollBar(v);
    area->setHorizontalScrollBar(h);
    const std::vector<QImage> cells = platform::ui::CutGrid(skin, 9, 3);
    const bool leftBar = area->layoutDirection() == Qt::RightToLeft;
    // In the corner column the row stands for the side, not for a state: cell 8 for a bar on the
    // right, cell 17 for one on the left in right-to-left layouts.
    area->setCornerWidget(new SkinCorner(area, cells[static_cast<std::size_t>((leftBar ? 1 : 0) * 9 + 8)]));
    return true;
}

void DetachSkinScrollBars(QAbstractScrollArea *area)
{
    // Acts only when the vertical bar is a skinned one, so an area with plain bars, or a second
    // call, is left alone.
    if (!area || !dynamic_cast<CSkinScrollBar *>(area->verticalScrollBar()))
        return;
    area->setVerticalScrollBar(new QScrollBar(Qt::Vertical, area));
    area->setHorizontalScrollBar(new QScrollBar(Qt::Horizontal, area));
    area->setCornerWidget(nullptr);
}

} // namespace controls
