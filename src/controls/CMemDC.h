#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace controls {

// Buffers one paint off screen and puts it on the target in one draw when it ends. Callers draw
// into painter() in the target's own logical coordinates. The buffer has the target's whole-number
// device pixel ratio, so art rendered for that ratio keeps every pixel. GUI thread.
class CMemDC
{
public:
    // rect: the area of the target to buffer (null: the whole device). copyBackground: the buffer
    // starts transparent, so what the target already shows stays under it (the skinned controls
    // blend over their parent's current pixels at every paint); otherwise it starts filled with
    // the target's background colour.
    CMemDC(QPainter &target, const QRect *rect, bool copyBackground);
    ~CMemDC();
    CMemDC(const CMemDC &) = delete;
    CMemDC &operator=(const CMemDC &) = delete;

    QPainter &painter() { return m_painter; }
    QPainter *operator->() { return &m_painter; }
    const QRect &rect() const { return m_rect; }
    // The buffer as drawn so far (the painter is flushed first).
    const QImage &image();

private:
    QPainter &m_target;
    QRect m_rect;
    QImage m_buffer;
    QPainter m_painter;
};

} // namespace controls
