/*
 * Converts between timeline times and pixels by splitting the timeline into consecutive pieces,
 * open ones at a shared scale and collapsed ones at a fixed width. set() builds the pieces and the
 * scroll offset; contentX() and timeAt() look a value up in them, and toX() and toTime() apply the
 * scroll shift. set() must run before a conversion, since contentX() reads the last piece.
 */
#include "SliderAxis.h"

#include <algorithm>
#include <cmath>

namespace slider {

void SliderAxis::set(std::int64_t length, const std::vector<Band> &collapsed, int width, double zoom,
                     double visibleStart)
{
    m_length = std::max<std::int64_t>(length, 0);
    m_width = std::max(width, 1);
    m_content = m_width * std::max(zoom, 1.0);
    m_pieces.clear();

    std::int64_t openLength = m_length;
    int bands = 0;
    for (const Band &b : collapsed) {
        if (b.end > b.start) {
            openLength -= b.end - b.start;
            ++bands;
        }
    }
    // Collapsed bands never take more than half the width.
    const double bandWidth = std::min(kCollapsedWidth, bands ? m_content / 2 / bands : kCollapsedWidth);
    const double openWidth = m_content - bands * bandWidth;
    // Example: length 1000, band 200 to 400, width 110 and zoom 1 leave 100 pixels for 800 open
    // units, a scale of 0.125. The pieces are then 25, 10 and 75 pixels wide.
    m_scale = openLength > 0 ? openWidth / static_cast<double>(openLength) : 0.0;

    double x = 0;
    std::int64_t t = 0;
    auto addOpen = [&](std::int64_t end) {
        if (end > t) {
            const double w = static_cast<double>(end - t) * m_scale;
            m_pieces.push_back({t, end, x, w});
            x += w;
            t = end;
        }
    };
    for (const Band &b : collapsed) {
        // A band starting before t would break the rising order that the binary searches in
        // contentX and timeAt need.
        if (b.end <= b.start || b.start < t)
            continue;
        addOpen(b.start);
        m_pieces.push_back({b.start, b.end, x, bandWidth});
        x += bandWidth;
        t = b.end;
    }
    addOpen(m_length);
    // A zero length without bands yields no piece, yet contentX needs one for its back() call.
    if (m_pieces.empty())
        m_pieces.push_back({0, m_length, 0, m_content});
    m_scroll = 0;
    setScroll(contentX(static_cast<std::int64_t>(std::llround(std::max(visibleStart, 0.0)))));
}

void SliderAxis::setScroll(double pixels)
{
    m_scroll = std::clamp(pixels, 0.0, std::max(0.0, m_content - m_width));
}

double SliderAxis::contentX(std::int64_t time) const
{
    time = std::clamp<std::int64_t>(time, 0, m_length);
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), time,
                               [](std::int64_t t, const Piece &p) { return t < p.end; });
    if (it == m_pieces.end())
        return m_pieces.back().x + m_pieces.back().width;
    const std::int64_t span = it->end - it->start;
    return it->x + (span > 0 ? it->width * static_cast<double>(time - it->start) / static_cast<double>(span) : 0.0);
}

// With the example in set(), x 30 lies halfway through the collapsed piece at 25 and gives time
// 300.
std::int64_t SliderAxis::timeAt(double x) const
{
    if (x <= 0)
        return 0;
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), x,
                               [](double v, const Piece &p) { return v < p.x + p.width; });
    if (it == m_pieces.end())
        return m_length;
    const double f = it->width > 0 ? (x - it->x) / it->width : 0.0;
    return std::clamp<std::int64_t>(
        it->start + static_cast<std::int64_t>(std::llround(f * static_cast<double>(it->end - it->start))), 0,
        m_length);
}

double SliderAxis::toX(std::int64_t time) const
{
    return contentX(time) - m_scroll;
}

std::int64_t SliderAxis::toTime(double x) const
{
    return timeAt(x + m_scroll);
}

} // namespace slider
