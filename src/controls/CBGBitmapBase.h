#pragma once

#include <QImage>

class QPainter;

namespace controls {

// The background bitmap of a gauge, drawn at the top-left corner in its own size. GUI thread.
class CBGBitmapBase
{
public:
    // False when the art is missing; the gauge is then drawn without it.
    bool LoadBitmap(int bitmapId);
    void Draw(QPainter &painter) const;
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

protected:
    QImage m_bitmap;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

} // namespace controls
