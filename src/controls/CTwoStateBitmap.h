#pragma once

#include <QImage>

class QPainter;

namespace controls {

// An image with two states cut from one bitmap: the left half (the lit state) and the right half.
// With an odd width the last column is dropped. GUI thread.
class CTwoStateBitmap
{
public:
    // False when the art is missing or narrower than two columns.
    bool Load(int bitmapId);
    // 1 draws the left half, 0 the right half.
    void SetAlternateImage(bool left) { m_bLeft = left; }
    bool IsAlternateImage() const { return m_bLeft; }
    // Draws the chosen half with its top-left corner at (x, y); nothing when not loaded.
    void Draw(QPainter &painter, int x, int y) const;
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

private:
    QImage m_left;
    QImage m_right;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bLeft = false;
};

} // namespace controls
