#pragma once

#include <cstdint>
#include <vector>

namespace slider {

// The widget's time axis: timeline time to client x and back, piecewise linear. A collapsed
// interval takes a fixed width whatever the zoom; the rest of the timeline shares the remaining
// width, zoom times the client width in all. Plain value type, any thread.
class SliderAxis
{
public:
    struct Band
    {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    static constexpr double kCollapsedWidth = 10.0;

    // collapsed: sorted, not overlapping, inside [0, length].
    void set(std::int64_t length, const std::vector<Band> &collapsed, int width, double zoom, double visibleStart);

    double toX(std::int64_t time) const;
    // The time under a client x, inside [0, length].
    std::int64_t toTime(double x) const;
    // The whole timeline's width and the scroll offset, in pixels.
    double contentWidth() const { return m_content; }
    double scroll() const { return m_scroll; }
    // Moves the view to a scroll offset (clamped); the visible start follows.
    void setScroll(double pixels);
    std::int64_t visibleStart() const { return toTime(0); }
    std::int64_t visibleEnd() const { return toTime(m_width); }
    // Time per pixel in the uncollapsed parts.
    double timePerPixel() const { return m_scale > 0 ? 1.0 / m_scale : 0.0; }

private:
    struct Piece
    {
        std::int64_t start = 0;
        std::int64_t end = 0;
        double x = 0;     // content x of start
        double width = 0; // pixels
    };
    double contentX(std::int64_t time) const;
    std::int64_t timeAt(double contentX) const;

    std::vector<Piece> m_pieces;
    std::int64_t m_length = 0;
    double m_width = 0;
    double m_content = 0;
    double m_scroll = 0;
    double m_scale = 0; // pixels per time unit in uncollapsed pieces
};

} // namespace slider
