/*
 * Turns mouse input into cursor moves, marker drags, selections, scrolling and menu commands, and
 * reports them through fire. A left press picks the drag kind, moves act according to m_drag, and
 * the release clears it before the closing event goes out. Hit tests go from pixels to markers and
 * intervals through m_axis, so they follow the present zoom and scroll. Handlers run inside fire
 * and may change markers or destroy the widget, so state is stored before firing and marker
 * indexes are checked again on later events.
 */
#include "SliderWidget.h"

#include "platform/ui/Menu.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace slider {

namespace {

// How near a marker or the cursor a press must be to take it, in pixels.
constexpr double kGrip = 4.0;

} // namespace

// A timeline of length 0 takes no input, so the handlers behind this check work with a length
// above 0.
bool SliderWidget::acceptsInput() const
{
    return isEnabled() && m_model.IsActive() && m_model.GetLength() > 0;
}

std::int32_t SliderWidget::markerAt(QPoint point) const
{
    const QRect band = BandRect().united(FlagRect());
    if (!band.contains(point))
        return -1;
    // The nearest marker within the grip; in the flag row a flag's head (drawn right of its
    // stem) takes the press as well.
    std::int32_t best = -1;
    // One above the grip, so a marker exactly 4 pixels away still counts. The strict comparison
    // below leaves a tie with the lower index.
    double bestDistance = kGrip + 1;
    const bool onFlags = FlagRect().contains(point);
    for (std::int32_t i = 0; i < m_model.GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        if (FAILED(m_model.GetMarker(i, info)))
            continue;
        const double x = std::round(m_axis.toX(info.timelineTime));
        double d = std::abs(point.x() - x);
        // With a stem at 100, a point at 108 in the flag row is 8 pixels off, yet counts as 1 and
        // takes the marker. Another stem at 108 has distance 0 and wins.
        if (onFlags && point.x() > x && point.x() <= x + 10)
            d = std::min(d, 1.0); // on the head: a stem at the point still wins
        if (d <= kGrip && d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

std::int32_t SliderWidget::intervalAt(std::int64_t time) const
{
    // Intervals are half open: with 0 to 100 and 100 to 200, time 100 belongs to the second.
    for (std::int32_t i = 0; i + 1 < m_model.GetMarkerCount(); ++i) {
        SliderIntervalInfo info;
        if (SUCCEEDED(m_model.GetInterval(i, info)) && time >= info.start && time < info.end)
            return i;
    }
    // A time that no interval holds, such as the exact end of the last one, gives the last
    // interval; -1 means there are none.
    return m_model.GetIntervalCount() > 0 ? m_model.GetIntervalCount() - 1 : -1;
}

// The order of the tests is the precedence: a marker wins over the cursor, and the cursor over the
// interval band. The cursor test looks at x alone, so it holds at any height in the widget.
std::int32_t SliderWidget::ElementAt(QPoint point) const
{
    if (!rect().contains(point))
        return ElementOutside;
    if (markerAt(point) >= 0)
        return ElementMarker;
    const double cursorX = m_axis.toX(m_model.GetPosition());
    if (std::abs(point.x() - cursorX) <= kGrip)
        return ElementCursor;
    if (BandRect().contains(point))
        return ElementInterval;
    return ElementOther;
}

void SliderWidget::setElement(std::int32_t element)
{
    if (element == m_element)
        return;
    // Stored before firing, so a handler that leads back here with the same element does not fire
    // again.
    m_element = element;
    fire([element](ISliderEvents &e) { e.OnElementUnderPointer(element); });
}

void SliderWidget::moveCursorTo(int x)
{
    m_model.SetPosition(m_axis.toTime(x));
    update(); // the cursor is drawn over the cached picture
}

void SliderWidget::mousePressEvent(QMouseEvent *event)
{
    // A press of another button during a drag is ignored, so it can neither open the menu nor
    // replace the drag.
    if (!acceptsInput() || m_drag != Drag::None)
        return;
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        showContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (ModeLabelRect().contains(point) && m_model.HasSource()) {
        const std::uint32_t mode = m_timeMode == 1 ? 0u : 1u;
        fire([mode](ISliderEvents &e) {
            bool accepted = true;
            e.OnTimeModeSwitch(mode, true, accepted);
        });
        return;
    }
    const std::int32_t marker = markerAt(point);
    if (marker >= 0) {
        m_model.SelectMarker(marker, event->modifiers() & Qt::ControlModifier);
        SliderMarkerInfo info;
        // Hands the model the marker's time from before the drag, while dragMarkerTo has not moved
        // it yet.
        if (SUCCEEDED(m_model.GetMarker(marker, info)))
            (void)m_model.SetDragStart(marker, info.timelineTime);
        // Set before the event fires, so IsBusy already answers true inside the handler.
        m_drag = Drag::Marker;
        m_dragMarker = marker;
        invalidate();
        fire([marker](ISliderEvents &e) { e.OnMarkerClicked(marker); });
        return;
    }
    if (BandRect().contains(point)) {
        const std::int32_t interval = intervalAt(m_axis.toTime(point.x()));
        m_model.SelectInterval(interval);
    } else {
        m_model.ClearSelection();
    }
    m_drag = Drag::Cursor;
    moveCursorTo(point.x());
    fire([](ISliderEvents &e) { e.OnCursorPressed(); });
}

void SliderWidget::dragMarkerTo(int x)
{
    // The marker may have been renumbered or removed by a handler since the last event.
    const std::int32_t count = m_model.GetMarkerCount();
    if (m_dragMarker < 0 || m_dragMarker >= count) {
        endDrag();
        return;
    }
    // Keeps the marker strictly between its neighbours, so a drag cannot reorder markers or put
    // two on one time. Neighbours at 1000 and 5000 allow 1001 to 4999; without a neighbour the
    // limit is 0 or the length.
    std::int64_t low = 0;
    std::int64_t high = m_model.GetLength();
    SliderMarkerInfo neighbour;
    if (m_dragMarker > 0 && SUCCEEDED(m_model.GetMarker(m_dragMarker - 1, neighbour)))
        low = neighbour.timelineTime + 1;
    if (m_dragMarker + 1 < count && SUCCEEDED(m_model.GetMarker(m_dragMarker + 1, neighbour)))
        high = neighbour.timelineTime - 1;
    // std::clamp requires low not to exceed high; without this check, neighbours too close
    // together would break that.
    if (low > high)
        return;
    const std::int64_t time = std::clamp(m_axis.toTime(x), low, high);
    SliderMarkerInfo info;
    // A mouse move that leaves the time unchanged fires no event and keeps the cached picture.
    if (FAILED(m_model.GetMarker(m_dragMarker, info)) || info.timelineTime == time)
        return;
    // MoveMarker takes the index by reference, so the selection and m_dragMarker below use the
    // value it leaves there.
    std::int32_t marker = m_dragMarker;
    if (FAILED(m_model.MoveMarker(marker, time)))
        return;
    m_model.SelectMarker(marker, true);
    m_dragMarker = marker;
    invalidate();
    if (!fire([marker](ISliderEvents &e) { e.OnMarkerDragging(marker); }))
        return;
    // A handler may have moved, removed or renumbered markers: the drag goes on only while the
    // marker is still where the drag put it.
    m_dragMarker = m_model.FindMarker(time);
    if (m_dragMarker < 0)
        endDrag();
}

void SliderWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (!acceptsInput())
        return;
    switch (m_drag) {
    case Drag::Cursor: {
        const std::int64_t before = m_model.GetPosition();
        moveCursorTo(point.x());
        // Compares times in the model rather than pixels, so the event fires only when the
        // position really changed.
        if (m_model.GetPosition() != before)
            fire([](ISliderEvents &e) { e.OnCursorMoving(); });
        break;
    }
    case Drag::Marker:
        dragMarkerTo(point.x());
        break;
    case Drag::None:
        // The element is tracked only between drags; during one, the last reported element stands.
        setElement(ElementAt(point));
        break;
    }
}

void SliderWidget::endDrag()
{
    m_drag = Drag::None;
    m_dragMarker = -1;
}

void SliderWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return;
    // Copied first because endDrag resets both. The drag ends before acceptsInput is asked, so a
    // widget disabled in the middle of a drag does not stay busy.
    const Drag drag = m_drag;
    const std::int32_t marker = m_dragMarker;
    endDrag();
    invalidate();
    if (!acceptsInput())
        return;
    if (drag == Drag::Marker) {
        if (marker >= 0 && marker < m_model.GetMarkerCount())
            fire([marker](ISliderEvents &e) { e.OnMarkerMoved(marker); });
        viewChanged();
    } else {
        fire([](ISliderEvents &e) { e.OnCursorReleased(); });
    }
}

void SliderWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!acceptsInput() || event->button() != Qt::LeftButton)
        return;
    const std::int32_t marker = markerAt(event->position().toPoint());
    if (marker < 0) {
        // A second press elsewhere acts as a press.
        mousePressEvent(event);
        return;
    }
    endDrag();
    // A collapsed interval that the marker bounds opens up.
    for (const std::int32_t interval : {marker, marker - 1}) {
        SliderIntervalInfo info;
        if (interval >= 0 && SUCCEEDED(m_model.GetInterval(interval, info)) && (info.flags & IntervalBit::ReadOnly))
            (void)m_model.ExpandInterval(interval);
    }
    viewChanged();
    fire([marker](ISliderEvents &e) { e.OnMarkerDoubleClicked(marker); });
}

void SliderWidget::wheelEvent(QWheelEvent *event)
{
    if (!acceptsInput())
        return;
    // The horizontal delta counts only when there is no vertical one.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta == 0)
        return;
    // A notch scrolls a tenth of the visible span; up and left go back in time.
    scrollBy((delta > 0 ? -0.1 : 0.1) * width() * std::abs(delta) / 120.0);
    event->accept();
}

void SliderWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Leaving during a drag reports nothing, since the drag goes on outside the widget until the
    // button is released.
    if (acceptsInput() && m_drag == Drag::None)
        setElement(ElementOutside);
}

void SliderWidget::showContextMenu(QPoint screen)
{
    // Fired before m_menu is read, so a handler can still set or change the menu that is about to
    // open.
    if (!fire([](ISliderEvents &e) { e.OnMenuInit(); }))
        return;
    platform::ui::Menu *popup = m_menu ? m_menu->GetSubMenu(0) : nullptr;
    if (!popup || !m_host)
        return;
    const std::uint32_t chosen = m_host->TrackMenu(*popup, screen);
    // A result of 0 sends no command.
    if (chosen != 0)
        fire([chosen](ISliderEvents &e) { e.OnMenuCommand(static_cast<std::int32_t>(chosen)); });
}

} // namespace slider
